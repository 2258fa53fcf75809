// FreeBASIC: its blocks beside QuickBASIC's, its access words, its
// preprocessor and its keywords.
#include "format/dialect_table.h"

namespace tavlo {
namespace {

using C = KeywordClass;
using D = Directive;
// The flags are bits, so one value can hold both. The six rows that define procedures share it:
// SUB, FUNCTION, PROPERTY, OPERATOR, CONSTRUCTOR and DESTRUCTOR. Changing it changes all six at
// once. The access words carry only the second bit, since in `Private Static Sub` one of them
// follows another. The sum must fit in eight bits: this initialisation has no braces, so a larger
// value would be cut down instead of rejected as narrowing.
constexpr std::uint8_t kDefines = kAfterEnd | kAfterAccess;  // a procedure: "Private Sub", END SUB

// A row gives the word in upper case, its class, its flags, the kind of body the block has and,
// for ENDIF, the word whose block it closes. Fields left out at the end take their defaults, so
// FOR has neither a flag nor a body named. SUB and FUNCTION differ from QuickBASIC's rows, which
// are plain Opens: in FreeBASIC `Function = x` sets the result inside a body, and reading it as an
// opener would leave a block with no end. PROPERTY shares that class for the same reason. TYPE and
// UNION name a Fields body, which goes with the `fieldBodies` rule of the table below.
constexpr BlockWord kOwnWords[] = {
    {"DO", C::Opens, kLone},
    {"FOR", C::Opens},
    {"SUB", C::OpensUnlessSet, kDefines},
    {"WHILE", C::Opens, kAfterEnd},
    {"SELECT", C::Opens, kAfterEnd},
    {"FUNCTION", C::OpensUnlessSet, kDefines},
    {"IF", C::If, kAfterEnd},
    {"DEF", C::Def, kAfterEnd},  // read as QuickBASIC reads it
    {"END", C::End, kLone},
    {"TYPE", C::NewType, kAfterEnd | kLone, BlockBody::Fields},
    {"UNION", C::OpensUnlessAs, kAfterEnd | kLone, BlockBody::Fields},
    {"ENUM", C::OpensUnlessAs, kAfterEnd | kLone},
    {"NAMESPACE", C::OpensUnlessAs, kAfterEnd},
    {"SCOPE", C::OpensUnlessAs, kAfterEnd | kLone},
    {"WITH", C::OpensUnlessAs, kAfterEnd},
    {"PROPERTY", C::OpensUnlessSet, kDefines},
    {"OPERATOR", C::Operator, kDefines},
    {"CONSTRUCTOR", C::Named, kDefines},
    {"DESTRUCTOR", C::Named, kDefines},
    {"EXTERN", C::BeforeString, kAfterEnd},
    {"ASM", C::Alone, kAfterEnd | kLone, BlockBody::Asm},
    {"PRIVATE", C::Access, kAfterAccess},
    {"PUBLIC", C::Access, kAfterAccess},
    {"STATIC", C::Access, kAfterAccess},
    {"VIRTUAL", C::Access, kAfterAccess},
    {"ENDIF", C::Closes, kLone, BlockBody::Code, "IF"},
    // "?" is PRINT, and stands alone as it does; QuickBASIC's lone words
    // are kept for the modules brought from it.
    {"?", C::None, kLone},
};
// The dialect's own rows come first, then the two lists that the QuickBASIC and QB64 tables join
// as well. A row changed in a shared list therefore changes all three dialects; a word that
// FreeBASIC alone reads in its own way belongs in `kOwnWords`. The type, and with it the number of
// rows, is deduced, so adding a row needs no count to be changed. The join is a constant
// expression and costs nothing when the program starts.
constexpr auto kWords = JoinRows(kOwnWords, kQuickBasicMiddlesAndClosers, kQuickBasicLoneWords);

// QB64's directives, and "#MACRO" ... "#ENDMACRO".
constexpr DirectiveWord kDirectives[] = {
    {'$', "IF", "", D::If},         {'$', "ELSEIF", "", D::Else},    {'$', "ELSE", "", D::Else},
    {'$', "ENDIF", "", D::End},     {'$', "END", "IF", D::End},      {'#', "IF", "", D::If},
    {'#', "IFDEF", "", D::If},      {'#', "IFNDEF", "", D::If},      {'#', "ELSE", "", D::Else},
    {'#', "ELSEIF", "", D::Else},   {'#', "ELSEIFDEF", "", D::Else}, {'#', "ELSEIFNDEF", "", D::Else},
    {'#', "ENDIF", "", D::End},     {'#', "MACRO", "", D::Macro},    {'#', "ENDMACRO", "", D::EndMacro},
};

// The keywords and the preprocessor's words.
constexpr std::string_view kKeywords[] = {
    "#assert", "#define", "#else", "#elseif", "#elseifdef", "#elseifndef", "#endif", "#endmacro", "#error", "#if",
    "#ifdef", "#ifndef", "#inclib", "#include", "#lang", "#libpath", "#line", "#macro", "#pragma", "#print", "#undef",
    "?", "Abs", "Abstract", "Access", "Acos", "Add", "Alias", "Allocate", "Alpha", "And", "AndAlso", "Any", "Append",
    "As", "Asc", "Asin", "Asm", "Assert", "AssertWarn", "ATan2", "Atn", "Base", "Beep", "Bin", "Binary", "Bit",
    "BitReset", "BitSet", "BLoad", "Boolean", "BSave", "ByRef", "Byte", "ByVal", "Call", "CAllocate", "Case", "Cast",
    "CBool", "CByte", "CDbl", "CDecl", "Chain", "ChDir", "Chr", "CInt", "Circle", "Class", "Clear", "CLng", "CLngInt",
    "Close", "Cls", "Color", "Command", "Common", "CondBroadcast", "CondCreate", "CondDestroy", "CondSignal",
    "CondWait", "Const", "Constructor", "Continue", "Cos", "CPtr", "CShort", "CSign", "CSng", "CsrLin", "CUByte",
    "CUInt", "CULng", "CULngInt", "CUnsg", "CurDir", "CUShort", "Custom", "CVD", "CVI", "CVL", "CVLongInt", "CVS",
    "CVShort", "Data", "Date", "DateAdd", "DateDiff", "DatePart", "DateSerial", "DateValue", "Day", "DeAllocate",
    "Declare", "Def", "DefByte", "DefDbl", "Define", "Defined", "DefInt", "DefLng", "DefLongInt", "DefShort", "DefSng",
    "DefStr", "DefUByte", "DefUInt", "DefULongInt", "DefUShort", "Delete", "Destructor", "Dim", "Dir", "Do", "Double",
    "Draw", "DyLibFree", "DyLibLoad", "DyLibSymbol", "Else", "ElseIf", "Encoding", "End", "EndIf", "Enum", "Environ",
    "EOF", "Eqv", "Erase", "Erfn", "Erl", "Ermn", "Err", "Error", "Event", "Exec", "ExePath", "Exit", "Exp", "Explicit",
    "Export", "Extends", "Extern", "False", "Field", "FileAttr", "FileCopy", "FileDateTime", "FileExists", "FileLen",
    "Fix", "Flip", "For", "Format", "Frac", "Fre", "FreeFile", "Function", "Get", "GetJoystick", "GetKey", "GetMouse",
    "GoSub", "GoTo", "Hex", "HiByte", "HiWord", "Hour", "If", "IIf", "ImageConvertRow", "ImageCreate", "ImageDestroy",
    "ImageInfo", "Imp", "Implements", "Import", "Inkey", "Inp", "Input", "InStr", "InStrRev", "Int", "Integer", "Is",
    "IsDate", "IsRedirected", "Kill", "LBound", "LCase", "Left", "Len", "Let", "Lib", "Line", "LoByte", "LOC", "Local",
    "Locate", "Lock", "LOF", "Log", "Long", "LongInt", "Loop", "LoWord", "LPos", "LPrint", "LSet", "LTrim", "Mid",
    "Minute", "MKD", "MkDir", "MKI", "MKL", "MKLongInt", "MKS", "MKShort", "Mod", "Month", "MonthName", "MultiKey",
    "MutexCreate", "MutexDestroy", "MutexLock", "MutexUnlock", "Naked", "Name", "Namespace", "New", "Next", "Not",
    "Now", "Object", "Oct", "OffsetOf", "On", "Once", "Open", "Operator", "Option", "Or", "OrElse", "Out", "Output",
    "Overload", "Override", "Paint", "Palette", "Pascal", "PCopy", "Peek", "PMap", "Point", "PointCoord", "Pointer",
    "Poke", "Pos", "Preserve", "PReset", "Print", "Private", "ProcPtr", "Property", "Protected", "PSet", "Ptr",
    "Public", "Put", "Random", "Randomize", "Read", "ReAllocate", "ReDim", "Rem", "Reset", "Restore", "Resume",
    "Return", "RGB", "RGBA", "Right", "RmDir", "Rnd", "RSet", "RTrim", "Run", "SAdd", "Scope", "Screen",
    "ScreenControl", "ScreenCopy", "ScreenEvent", "ScreenGLProc", "ScreenInfo", "ScreenList", "ScreenLock", "ScreenPtr",
    "ScreenRes", "ScreenSet", "ScreenSync", "ScreenUnlock", "Second", "Seek", "Select", "SetDate", "SetEnviron",
    "SetMouse", "SetTime", "Sgn", "Shared", "Shell", "Shl", "Short", "Shr", "Sin", "Single", "SizeOf", "Sleep", "Space",
    "Spc", "Sqr", "Static", "StdCall", "Step", "Stick", "Stop", "Str", "Strig", "String", "StrPtr", "Sub", "Swap",
    "System", "Tab", "Tan", "Then", "This", "ThreadCall", "ThreadCreate", "ThreadDetach", "ThreadSelf", "ThreadWait",
    "Time", "Timer", "TimeSerial", "TimeValue", "To", "Trans", "Trim", "True", "Type", "TypeOf", "UBound", "UByte",
    "UCase", "UInteger", "ULong", "ULongInt", "Undef", "Union", "Unlock", "Unsigned", "Until", "UShort", "Using", "Val",
    "ValInt", "ValLng", "ValUInt", "ValULng", "Var", "VarPtr", "Va_Arg", "Va_First", "Va_Next", "View", "Virtual",
    "Wait", "WBin", "WChr", "WeekDay", "WeekdayName", "Wend", "WHex", "While", "Width", "Window", "WindowTitle",
    "WInput", "With", "WOct", "Write", "WSpace", "WStr", "WString", "Xor", "Year", "ZString",
};

}  // namespace

// `constinit` makes the compiler reject the table unless it is built at compile time, so code that
// runs during static initialisation can already read it. The designated rules must keep the order
// in which DialectRules declares them, and a rule not named keeps its default. Escapes matters
// where a statement is cut: in `!"a\"b: c"` the quote behind one backslash belongs to the string,
// so the colon is inside it. Read as Plain, the string would end at that quote and the colon would
// stand in code.
constinit const DialectTable kFbTable = MakeDialectTable(Dialect::Fb, kWords, kDirectives, kKeywords,
                                                         DialectRules{.continuation = true,
                                                                      .strings = StringRules::Escapes,
                                                                      .blockComments = true,
                                                                      .directivesToLineEnd = true,
                                                                      .fieldBodies = true});

}  // namespace tavlo
