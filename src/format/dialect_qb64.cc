// QB64: QuickBASIC's block words with its own (DECLARE LIBRARY, ENDIF), its
// metacommands and its "_" words.
#include "format/dialect_table.h"

namespace tavlo {
namespace {

using C = KeywordClass;
using D = Directive;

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
    "$ASSERTS", "$CHECKING", "$COLOR", "$CONSOLE", "$DEBUG", "$DYNAMIC", "$ELSE", "$ELSEIF", "$EMBED", "$END",
    "$ENDIF", "$ERROR", "$EXEICON", "$IF", "$INCLUDE", "$INCLUDEONCE", "$LET", "$MIDISOUNDFONT", "$NOPREFIX",
    "$RESIZE", "$SCREENHIDE", "$SCREENSHOW", "$STATIC", "$UNSTABLE", "$VERSIONINFO", "$VIRTUALKEYBOARD", "?", "ABS",
    "ABSOLUTE", "ACCESS", "ALIAS", "AND", "ANY", "APPEND", "AS", "ASC", "ATN", "BASE", "BEEP", "BINARY", "BLOAD",
    "BSAVE", "BYVAL", "CALL", "CALLS", "CASE", "CDBL", "CDECL", "CHAIN", "CHDIR", "CHR$", "CINT", "CIRCLE", "CLEAR",
    "CLNG", "CLOSE", "CLS", "COLOR", "COM", "COMMAND$", "COMMON", "CONST", "CONT", "COS", "CSNG", "CSRLIN",
    "CUSTOMTYPE", "CVD", "CVDMBF", "CVI", "CVL", "CVS", "CVSMBF", "DATA", "DATE$", "DECLARE", "DEF", "DEFDBL",
    "DEFINT", "DEFLNG", "DEFSNG", "DEFSTR", "DIM", "DO", "DOUBLE", "DRAW", "DYNAMIC", "ELSE", "ELSEIF", "END",
    "ENDIF", "ENVIRON", "ENVIRON$", "EOF", "EQV", "ERASE", "ERDEV", "ERDEV$", "ERL", "ERR", "ERROR", "EXIT", "EXP",
    "EXPLICIT", "FIELD", "FILEATTR", "FILES", "FIX", "FN", "FOR", "FRE", "FREEFILE", "FUNCTION", "GET", "GOSUB",
    "GOTO", "HEX$", "IF", "IMP", "INKEY$", "INP", "INPUT", "INPUT$", "INSTR", "INT", "INTEGER", "IOCTL", "IOCTL$",
    "IS", "KEY", "KILL", "LBOUND", "LCASE$", "LEFT$", "LEN", "LET", "LIBRARY", "LINE", "LIST", "LOC", "LOCAL",
    "LOCATE", "LOCK", "LOF", "LOG", "LONG", "LOOP", "LPOS", "LPRINT", "LSET", "LTRIM$", "MID$", "MKD$", "MKDIR",
    "MKDMBF$", "MKI$", "MKL$", "MKS$", "MKSMBF$", "MOD", "NAME", "NEXT", "NOT", "OCT$", "OFF", "ON", "OPEN", "OPTION",
    "OR", "OUT", "OUTPUT", "PAINT", "PALETTE", "PCOPY", "PEEK", "PEN", "PLAY", "PMAP", "POINT", "POKE", "POS",
    "PRESET", "PRINT", "PSET", "PUT", "RANDOM", "RANDOMIZE", "READ", "REDIM", "REM", "RESET", "RESTORE", "RESUME",
    "RETURN", "RIGHT$", "RMDIR", "RND", "RSET", "RTRIM$", "RUN", "SADD", "SCREEN", "SEEK", "SEG", "SELECT", "SETMEM",
    "SGN", "SHARED", "SHELL", "SIGNAL", "SIN", "SINGLE", "SLEEP", "SOUND", "SPACE$", "SPC", "SQR", "STATIC", "STEP",
    "STICK", "STOP", "STR$", "STRIG", "STRING", "STRING$", "SUB", "SWAP", "SYSTEM", "TAB", "TAN", "THEN", "TIME$",
    "TIMER", "TO", "TROFF", "TRON", "TYPE", "UBOUND", "UCASE$", "UEVENT", "UNLOCK", "UNTIL", "USING", "VAL", "VARPTR",
    "VARPTR$", "VARSEG", "VIEW", "WAIT", "WEND", "WHILE", "WIDTH", "WINDOW", "WRITE", "XOR", "_ACCEPTFILEDROP",
    "_ACOS", "_ACOSH", "_ADLER32", "_ALLOWFULLSCREEN", "_ALPHA", "_ALPHA32", "_ANDALSO", "_ANTICLOCKWISE", "_ARCCOT",
    "_ARCCSC", "_ARCSEC", "_ASIN", "_ASINH", "_ASSERT", "_ATAN2", "_ATANH", "_AUTODISPLAY", "_AXIS",
    "_BACKGROUNDCOLOR", "_BASE64DECODE$", "_BASE64ENCODE$", "_BIN$", "_BIT", "_BLEND", "_BLINK", "_BLUE", "_BLUE32",
    "_BUTTON", "_BUTTONCHANGE", "_BYTE", "_CAPSLOCK", "_CEIL", "_CINP", "_CLAMP", "_CLEARCOLOR", "_CLIP",
    "_CLIPBOARD$", "_CLIPBOARDIMAGE", "_CLOCKWISE", "_COLORCHOOSERDIALOG", "_COMMANDCOUNT", "_CONNECTED",
    "_CONNECTIONADDRESS$", "_CONSOLE", "_CONSOLECURSOR", "_CONSOLEFONT", "_CONSOLEINPUT", "_CONSOLETITLE",
    "_CONTINUE", "_CONTROLCHR", "_COPYIMAGE", "_COPYPALETTE", "_COSH", "_COT", "_COTH", "_CRC32", "_CSC", "_CSCH",
    "_CV", "_CWD$", "_D2G", "_D2R", "_DEFAULTCOLOR", "_DEFINE", "_DEFLATE$", "_DELAY", "_DEPTHBUFFER",
    "_DESKTOPHEIGHT", "_DESKTOPWIDTH", "_DEST", "_DEVICE$", "_DEVICEINPUT", "_DEVICES", "_DIREXISTS", "_DISPLAY",
    "_DISPLAYORDER", "_DONTBLEND", "_DONTWAIT", "_DROPPEDFILE", "_ECHO", "_EMBEDDED$", "_ENVIRONCOUNT", "_ERRORLINE",
    "_ERRORMESSAGE$", "_EXIT", "_EXPLICIT", "_EXPLICITARRAY", "_FILEEXISTS", "_FILES$", "_FILLBACKGROUND",
    "_FINISHDROP", "_FLOAT", "_FONT", "_FONTHEIGHT", "_FONTWIDTH", "_FREEFONT", "_FREEIMAGE", "_FREETIMER",
    "_FULLPATH$", "_FULLSCREEN", "_G2D", "_G2R", "_GLRENDER", "_GREEN", "_GREEN32", "_HARDWARE", "_HARDWARE1",
    "_HEIGHT", "_HIDE", "_HYPOT", "_ICON", "_INCLERRORFILE$", "_INCLERRORLINE", "_INFLATE$", "_INPUTBOX$",
    "_INSTRREV", "_INTEGER64", "_KEEPBACKGROUND", "_KEYCLEAR", "_KEYDOWN", "_KEYHIT", "_LASTAXIS", "_LASTBUTTON",
    "_LASTWHEEL", "_LIMIT", "_LOADFONT", "_LOADIMAGE", "_LOGERROR", "_LOGINFO", "_LOGMINLEVEL", "_LOGTRACE",
    "_LOGWARN", "_MAPTRIANGLE", "_MAPUNICODE", "_MAX", "_MD5$", "_MEM", "_MEMCOPY", "_MEMELEMENT", "_MEMEXISTS",
    "_MEMFILL", "_MEMFREE", "_MEMGET", "_MEMIMAGE", "_MEMNEW", "_MEMPUT", "_MEMSOUND", "_MESSAGEBOX", "_MIDDLE",
    "_MIN", "_MK$", "_MOUSEBUTTON", "_MOUSEHIDE", "_MOUSEINPUT", "_MOUSEMOVE", "_MOUSEMOVEMENTX", "_MOUSEMOVEMENTY",
    "_MOUSEPIPEOPEN", "_MOUSESHOW", "_MOUSEWHEEL", "_MOUSEX", "_MOUSEY", "_NEGATE", "_NEWIMAGE", "_NOTIFYPOPUP",
    "_NUMLOCK", "_OFFSET", "_ONLYBACKGROUND", "_OPENCLIENT", "_OPENCONNECTION", "_OPENFILEDIALOG$", "_OPENHOST",
    "_ORELSE", "_ORIGIN", "_OS$", "_PALETTECOLOR", "_PI", "_PIXELSIZE", "_PRESERVE", "_PRINTIMAGE", "_PRINTMODE",
    "_PRINTSTRING", "_PRINTWIDTH", "_PUTIMAGE", "_R2D", "_R2G", "_READBIT", "_READFILE$", "_RED", "_RED32",
    "_RESETBIT", "_RESIZE", "_RESIZEHEIGHT", "_RESIZEWIDTH", "_RGB", "_RGB32", "_RGBA", "_RGBA32", "_ROL", "_ROR",
    "_ROUND", "_SAVEFILEDIALOG$", "_SAVEIMAGE", "_SCREENCLICK", "_SCREENEXISTS", "_SCREENHIDE", "_SCREENICON",
    "_SCREENIMAGE", "_SCREENMOVE", "_SCREENPRINT", "_SCREENSHOW", "_SCREENX", "_SCREENY", "_SCROLLLOCK", "_SEAMLESS",
    "_SEC", "_SECH", "_SELECTFOLDERDIALOG$", "_SETALPHA", "_SETBIT", "_SHELLHIDE", "_SHL", "_SHR", "_SINH", "_SMOOTH",
    "_SMOOTHSHRUNK", "_SMOOTHSTRETCHED", "_SNDBAL", "_SNDCLOSE", "_SNDCOPY", "_SNDGETPOS", "_SNDLEN", "_SNDLIMIT",
    "_SNDLOOP", "_SNDNEW", "_SNDOPEN", "_SNDOPENRAW", "_SNDPAUSE", "_SNDPAUSED", "_SNDPLAY", "_SNDPLAYCOPY",
    "_SNDPLAYFILE", "_SNDPLAYING", "_SNDRATE", "_SNDRAW", "_SNDRAWDONE", "_SNDRAWLEN", "_SNDSETPOS", "_SNDSTOP",
    "_SNDVOL", "_SOFTWARE", "_SOURCE", "_SQUAREPIXELS", "_STARTDIR$", "_STATUSCODE", "_STRCMP", "_STRETCH",
    "_STRICMP", "_TANH", "_TITLE", "_TITLE$", "_TOGGLEBIT", "_TOTALDROPPEDFILES", "_TRIM$", "_UCHARPOS",
    "_UFONTHEIGHT", "_ULINESPACING", "_UNSIGNED", "_UPRINTSTRING", "_UPRINTWIDTH", "_WHEEL", "_WIDTH",
    "_WINDOWHANDLE", "_WINDOWHASFOCUS", "_WRITEFILE",
};

}  // namespace

constinit const DialectTable kQb64Table =
    MakeDialectTable(Dialect::Qb64, kWords, kDirectives, kKeywords, DialectRules{.continuation = true});

}  // namespace tavlo
