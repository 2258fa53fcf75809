// QuickBASIC, the default dialect: its block words and its keywords.
#include "format/dialect_table.h"

namespace tavlo {
namespace {

using C = KeywordClass;

// `kAfterEnd` marks the words that END takes to close a block, as in `END SUB` or `END IF`. DO,
// FOR and WHILE lack it because LOOP, NEXT and WEND close them. END has `kLone` since by itself it
// is a whole statement that stops the program, and DO has it since a loop may begin with no
// condition.
constexpr BlockWord kOwnWords[] = {
    {"DO", C::Opens, kLone},
    {"FOR", C::Opens},
    {"SUB", C::Opens, kAfterEnd},
    {"WHILE", C::Opens},
    {"SELECT", C::Opens, kAfterEnd},
    {"FUNCTION", C::Opens, kAfterEnd},
    {"IF", C::If, kAfterEnd},
    {"DEF", C::Def, kAfterEnd},
    {"END", C::End, kLone},
    {"TYPE", C::Type, kAfterEnd},
};
// Only the first list is QuickBASIC's alone, in spite of the names: the QB64 and FreeBASIC tables
// join the other two as well, so an edit there reaches every dialect.
constexpr auto kWords = JoinRows(kOwnWords, kQuickBasicMiddlesAndClosers, kQuickBasicLoneWords);

// Statements, functions, operators and metacommands.
constexpr std::string_view kKeywords[] = {
    "$DYNAMIC", "$INCLUDE", "$STATIC", "Abs", "Absolute", "Access", "Alias", "And", "Any", "Append", "As", "Asc", "Atn",
    "Base", "Beep", "Binary", "BLoad", "BSave", "ByVal", "Call", "Calls", "Case", "CDbl", "CDecl", "Chain", "ChDir",
    "Chr$", "CInt", "Circle", "Clear", "CLng", "Close", "Cls", "Color", "Com", "Command$", "Common", "Const", "Cont",
    "Cos", "CSng", "CsrLin", "CVD", "CVDMBF", "CVI", "CVL", "CVS", "CVSMBF", "Data", "Date$", "Declare", "Def",
    "DefDbl", "DefInt", "DefLng", "DefSng", "DefStr", "Dim", "Do", "Double", "Draw", "Else", "ElseIf", "End", "Environ",
    "Environ$", "EOF", "Eqv", "Erase", "ErDev", "ErDev$", "Erl", "Err", "Error", "Exit", "Exp", "Field", "FileAttr",
    "Files", "Fix", "Fn", "For", "Fre", "FreeFile", "Function", "Get", "GoSub", "GoTo", "Hex$", "If", "Imp", "Inkey$",
    "Inp", "Input", "Input$", "InStr", "Int", "Integer", "IOCtl", "IOCtl$", "Is", "Key", "Kill", "LBound", "LCase$",
    "Left$", "Len", "Let", "Line", "List", "LOC", "Local", "Locate", "Lock", "LOF", "Log", "Long", "Loop", "LPos",
    "LPrint", "LSet", "LTrim$", "Mid$", "MKD$", "MkDir", "MKDMBF$", "MKI$", "MKL$", "MKS$", "MKSMBF$", "Mod", "Name",
    "Next", "Not", "Oct$", "Off", "On", "Open", "Option", "Or", "Out", "Output", "Paint", "Palette", "PCopy", "Peek",
    "Pen", "Play", "PMap", "Point", "Poke", "Pos", "PReset", "Print", "PSet", "Put", "Random", "Randomize", "Read",
    "ReDim", "Rem", "Reset", "Restore", "Resume", "Return", "Right$", "RmDir", "Rnd", "RSet", "RTrim$", "Run", "SAdd",
    "Screen", "Seek", "Seg", "Select", "SetMem", "Sgn", "Shared", "Shell", "Signal", "Sin", "Single", "Sleep", "Sound",
    "Space$", "Spc", "Sqr", "Static", "Step", "Stick", "Stop", "Str$", "Strig", "String", "String$", "Sub", "Swap",
    "System", "Tab", "Tan", "Then", "Time$", "Timer", "To", "TrOff", "TrOn", "Type", "UBound", "UCase$", "UEvent",
    "Unlock", "Until", "Using", "Val", "VarPtr", "VarPtr$", "VarSeg", "View", "Wait", "Wend", "While", "Width",
    "Window", "Write", "Xor",
};

}  // namespace

// The empty braces stand for the directives: QuickBASIC has no preprocessor blocks, and
// `$DYNAMIC`, `$INCLUDE` and `$STATIC` are listed as keywords only. The rules all keep their
// defaults, so a changed default in DialectRules changes this dialect first. `constinit` turns a
// table that cannot be built at compile time into an error.
constinit const DialectTable kQbTable = MakeDialectTable(Dialect::Qb, kWords, {}, kKeywords, DialectRules{});

}  // namespace tavlo
