// QB64: QuickBASIC's block words with its own (DECLARE LIBRARY, ENDIF), its
// metacommands and its "_" words.
#include "format/dialect_table.h"

namespace tavlo {
namespace {

using C = KeywordClass;
using D = Directive;

// Most rows repeat QuickBASIC's, and the differences are what to watch. DECLARE has a class of its
// own, not Opens, because `DECLARE SUB f` is a complete statement while `DECLARE LIBRARY` begins a
// block that `END DECLARE` closes. Inside that block a SUB or FUNCTION line is only a declaration
// with no END of its own, which is why those two rows add `kPrototype`. ENDIF in one word names IF
// as the block it closes, and its body field is written out only because the word it closes comes
// after it.
constexpr BlockWord kOwnWords[] = {
    {"DO", C::Opens, kLone},
    {"FOR", C::Opens},
    {"SUB", C::Opens, kAfterEnd | kPrototype},
    {"WHILE", C::Opens},
    {"SELECT", C::Opens, kAfterEnd},
    {"FUNCTION", C::Opens, kAfterEnd | kPrototype},
    {"IF", C::If, kAfterEnd},
    {"DEF", C::Def, kAfterEnd},
    {"END", C::End, kLone},
    {"TYPE", C::NewType, kAfterEnd},
    {"DECLARE", C::Library, kAfterEnd, BlockBody::Library},
    {"ENDIF", C::Closes, kLone, BlockBody::Code, "IF"},
    // "?" is PRINT, and stands alone as it does.
    {"?", C::None, kLone},
};
// Own rows first, then the lists shared with the other two dialects. QB64's row for a word that
// QuickBASIC also has, such as TYPE with its class NewType, is a separate copy, so a change to
// QuickBASIC's own row does not arrive here and has to be made in both files if both are meant.
// The directives are not joined in: they are a list of a different row type and go to the table by
// themselves.
constexpr auto kWords = JoinRows(kOwnWords, kQuickBasicMiddlesAndClosers, kQuickBasicLoneWords);

// "$IF", "$ELSEIF", "$ELSE", "$END IF", "$ENDIF", and the "#" ones.
constexpr DirectiveWord kDirectives[] = {
    {'$', "IF", "", D::If},         {'$', "ELSEIF", "", D::Else},   {'$', "ELSE", "", D::Else},
    {'$', "ENDIF", "", D::End},     {'$', "END", "IF", D::End},     {'#', "IF", "", D::If},
    {'#', "IFDEF", "", D::If},      {'#', "IFNDEF", "", D::If},     {'#', "ELSE", "", D::Else},
    {'#', "ELSEIF", "", D::Else},   {'#', "ELSEIFDEF", "", D::Else}, {'#', "ELSEIFNDEF", "", D::Else},
    {'#', "ENDIF", "", D::End},
};

// QuickBASIC's keywords, the metacommands and the "_" words.
constexpr std::string_view kKeywords[] = {
    "$ASSERTS", "$CHECKING", "$COLOR", "$CONSOLE", "$DEBUG", "$DYNAMIC", "$ELSE", "$ELSEIF", "$EMBED", "$END", "$ENDIF",
    "$ERROR", "$EXEICON", "$IF", "$INCLUDE", "$INCLUDEONCE", "$LET", "$MIDISOUNDFONT", "$NOPREFIX", "$RESIZE",
    "$SCREENHIDE", "$SCREENSHOW", "$STATIC", "$UNSTABLE", "$VERSIONINFO", "$VIRTUALKEYBOARD", "?", "Abs", "Absolute",
    "Access", "Alias", "And", "Any", "Append", "As", "Asc", "Atn", "Base", "Beep", "Binary", "BLoad", "BSave", "ByVal",
    "Call", "Calls", "Case", "CDbl", "CDecl", "Chain", "ChDir", "Chr$", "CInt", "Circle", "Clear", "CLng", "Close",
    "Cls", "Color", "Com", "Command$", "Common", "Const", "Cont", "Cos", "CSng", "CsrLin", "CustomType", "CVD",
    "CVDMBF", "CVI", "CVL", "CVS", "CVSMBF", "Data", "Date$", "Declare", "Def", "DefDbl", "DefInt", "DefLng", "DefSng",
    "DefStr", "Dim", "Do", "Double", "Draw", "Dynamic", "Else", "ElseIf", "End", "EndIf", "Environ", "Environ$", "EOF",
    "Eqv", "Erase", "ErDev", "ErDev$", "Erl", "Err", "Error", "EveryCase", "Exit", "Exp", "Explicit", "Field", "FileAttr", "Files",
    "Fix", "Fn", "For", "Fre", "FreeFile", "Function", "Get", "GoSub", "GoTo", "Hex$", "If", "Imp", "Inkey$", "Inp",
    "Input", "Input$", "InStr", "Int", "Integer", "IOCtl", "IOCtl$", "Is", "Key", "Kill", "LBound", "LCase$", "Left$",
    "Len", "Let", "Library", "Line", "List", "LOC", "Local", "Locate", "Lock", "LOF", "Log", "Long", "Loop", "LPos",
    "LPrint", "LSet", "LTrim$", "Mid$", "MKD$", "MkDir", "MKDMBF$", "MKI$", "MKL$", "MKS$", "MKSMBF$", "Mod", "Name",
    "Next", "Not", "Oct$", "Off", "On", "Open", "Option", "Or", "Out", "Output", "Paint", "Palette", "PCopy", "Peek",
    "Pen", "Play", "PMap", "Point", "Poke", "Pos", "PReset", "Print", "PSet", "Put", "Random", "Randomize", "Read",
    "ReDim", "Rem", "Reset", "Restore", "Resume", "Return", "Right$", "RmDir", "Rnd", "RSet", "RTrim$", "Run", "SAdd",
    "Screen", "Seek", "Seg", "Select", "SetMem", "Sgn", "Shared", "Shell", "Signal", "Sin", "Single", "Sleep", "Sound",
    "Space$", "Spc", "Sqr", "Static", "Step", "Stick", "Stop", "Str$", "Strig", "String", "String$", "Sub", "Swap",
    "System", "Tab", "Tan", "Then", "Time$", "Timer", "To", "TrOff", "TrOn", "Type", "UBound", "UCase$", "UEvent",
    "Unlock", "Until", "Using", "Val", "VarPtr", "VarPtr$", "VarSeg", "View", "Wait", "Wend", "While", "Width",
    "Window", "Write", "Xor", "_AcceptFileDrop", "_Acos", "_Acosh", "_Adler32", "_AllowFullScreen", "_Alpha",
    "_Alpha32", "_AndAlso", "_Anticlockwise", "_Arccot", "_Arccsc", "_Arcsec", "_Asin", "_Asinh", "_Assert", "_Atan2",
    "_Atanh", "_AutoDisplay", "_Axis", "_BackgroundColor", "_Base64Decode$", "_Base64Encode$", "_Bin$", "_Bit",
    "_Blend", "_Blink", "_Blue", "_Blue32", "_Button", "_ButtonChange", "_Byte", "_CapsLock", "_Ceil", "_CInp",
    "_Clamp", "_ClearColor", "_Clip", "_Clipboard$", "_ClipboardImage", "_Clockwise", "_ColorChooserDialog",
    "_CommandCount", "_Connected", "_ConnectionAddress$", "_Console", "_ConsoleCursor", "_ConsoleFont", "_ConsoleInput",
    "_ConsoleTitle", "_Continue", "_ControlChr", "_CopyImage", "_CopyPalette", "_Cosh", "_Cot", "_Coth", "_CRC32",
    "_Csc", "_Csch", "_CV", "_CWD$", "_D2G", "_D2R", "_DefaultColor", "_Define", "_Deflate$", "_Delay", "_DepthBuffer",
    "_DesktopHeight", "_DesktopWidth", "_Dest", "_Device$", "_DeviceInput", "_Devices", "_DirExists", "_Display",
    "_DisplayOrder", "_DontBlend", "_DontWait", "_DroppedFile", "_Echo", "_Embedded$", "_EnvironCount", "_ErrorLine",
    "_ErrorMessage$", "_Exit", "_Explicit", "_ExplicitArray", "_FileExists", "_Files$", "_FillBackground",
    "_FinishDrop", "_Float", "_Font", "_FontHeight", "_FontWidth", "_FreeFont", "_FreeImage", "_FreeTimer",
    "_FullPath$", "_FullScreen", "_G2D", "_G2R", "_GLRender", "_Green", "_Green32", "_Hardware", "_Hardware1",
    "_Height", "_Hide", "_Hypot", "_Icon", "_InclErrorFile$", "_InclErrorLine", "_Inflate$", "_InputBox$", "_InStrRev",
    "_Integer64", "_KeepBackground", "_KeyClear", "_KeyDown", "_KeyHit", "_LastAxis", "_LastButton", "_LastWheel",
    "_Limit", "_LoadFont", "_LoadImage", "_LogError", "_LogInfo", "_LogMinLevel", "_LogTrace", "_LogWarn",
    "_MapTriangle", "_MapUnicode", "_Max", "_MD5$", "_Mem", "_MemCopy", "_MemElement", "_MemExists", "_MemFill",
    "_MemFree", "_MemGet", "_MemImage", "_MemNew", "_MemPut", "_MemSound", "_MessageBox", "_Middle", "_Min", "_MK$",
    "_MouseButton", "_MouseHide", "_MouseInput", "_MouseMove", "_MouseMovementX", "_MouseMovementY", "_MousePipeOpen",
    "_MouseShow", "_MouseWheel", "_MouseX", "_MouseY", "_Negate", "_NewImage", "_NotifyPopup", "_NumLock", "_Offset",
    "_OnlyBackground", "_OpenClient", "_OpenConnection", "_OpenFileDialog$", "_OpenHost", "_OrElse", "_Origin", "_OS$",
    "_PaletteColor", "_Pi", "_PixelSize", "_Preserve", "_PrintImage", "_PrintMode", "_PrintString", "_PrintWidth",
    "_PutImage", "_R2D", "_R2G", "_ReadBit", "_ReadFile$", "_Red", "_Red32", "_ResetBit", "_Resize", "_ResizeHeight",
    "_ResizeWidth", "_RGB", "_RGB32", "_RGBA", "_RGBA32", "_Rol", "_Ror", "_Round", "_SaveFileDialog$", "_SaveImage",
    "_ScreenClick", "_ScreenExists", "_ScreenHide", "_ScreenIcon", "_ScreenImage", "_ScreenMove", "_ScreenPrint",
    "_ScreenShow", "_ScreenX", "_ScreenY", "_ScrollLock", "_Seamless", "_Sec", "_Sech", "_SelectFolderDialog$",
    "_SetAlpha", "_SetBit", "_ShellHide", "_Shl", "_Shr", "_Sinh", "_Smooth", "_SmoothShrunk", "_SmoothStretched",
    "_SndBal", "_SndClose", "_SndCopy", "_SndGetPos", "_SndLen", "_SndLimit", "_SndLoop", "_SndNew", "_SndOpen",
    "_SndOpenRaw", "_SndPause", "_SndPaused", "_SndPlay", "_SndPlayCopy", "_SndPlayFile", "_SndPlaying", "_SndRate",
    "_SndRaw", "_SndRawDone", "_SndRawLen", "_SndSetPos", "_SndStop", "_SndVol", "_Software", "_Source",
    "_SquarePixels", "_StartDir$", "_StatusCode", "_StrCmp", "_Stretch", "_StriCmp", "_Tanh", "_Title", "_Title$",
    "_ToggleBit", "_TotalDroppedFiles", "_Trim$", "_UCharPos", "_UFontHeight", "_ULineSpacing", "_Unsigned",
    "_UPrintString", "_UPrintWidth", "_Wheel", "_Width", "_WindowHandle", "_WindowHasFocus", "_WriteFile",
};

}  // namespace

// Line continuation is the one rule that differs from QuickBASIC's: a line ending in `_` goes on
// in the next, so `x = a + _` and `b` below it are one statement. Rules that FreeBASIC sets, such
// as escapes in strings and block comments, are left at their defaults. A `$` word that shapes
// blocks stands in two lists, as `$IF` does: `kDirectives` gives its part in the block,
// `kKeywords` its spelling. `$END IF` is one directive row with two words, while the keywords hold
// just `$END`. As `constinit` demands, the whole table is built at compile time.
constinit const DialectTable kQb64Table =
    MakeDialectTable(Dialect::Qb64, kWords, kDirectives, kKeywords, DialectRules{.continuation = true});

}  // namespace tavlo
