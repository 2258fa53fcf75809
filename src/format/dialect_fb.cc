// FreeBASIC: its blocks beside QuickBASIC's, its access words, its
// preprocessor and its keywords.
#include "format/dialect_table.h"

namespace tavlo {
namespace {

using C = KeywordClass;
using D = Directive;
constexpr std::uint8_t kDefines = kAfterEnd | kAfterAccess;  // a procedure: "Private Sub", END SUB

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
    "#ASSERT", "#DEFINE", "#ELSE", "#ELSEIF", "#ELSEIFDEF", "#ELSEIFNDEF", "#ENDIF", "#ENDMACRO", "#ERROR", "#IF",
    "#IFDEF", "#IFNDEF", "#INCLIB", "#INCLUDE", "#LANG", "#LIBPATH", "#LINE", "#MACRO", "#PRAGMA", "#PRINT", "#UNDEF",
    "?", "ABS", "ABSTRACT", "ACCESS", "ACOS", "ADD", "ALIAS", "ALLOCATE", "ALPHA", "AND", "ANDALSO", "ANY", "APPEND",
    "AS", "ASC", "ASIN", "ASM", "ASSERT", "ASSERTWARN", "ATAN2", "ATN", "BASE", "BEEP", "BIN", "BINARY", "BIT",
    "BITRESET", "BITSET", "BLOAD", "BOOLEAN", "BSAVE", "BYREF", "BYTE", "BYVAL", "CALL", "CALLOCATE", "CASE", "CAST",
    "CBOOL", "CBYTE", "CDBL", "CDECL", "CHAIN", "CHDIR", "CHR", "CINT", "CIRCLE", "CLASS", "CLEAR", "CLNG", "CLNGINT",
    "CLOSE", "CLS", "COLOR", "COMMAND", "COMMON", "CONDBROADCAST", "CONDCREATE", "CONDDESTROY", "CONDSIGNAL",
    "CONDWAIT", "CONST", "CONSTRUCTOR", "CONTINUE", "COS", "CPTR", "CSHORT", "CSIGN", "CSNG", "CSRLIN", "CUBYTE",
    "CUINT", "CULNG", "CULNGINT", "CUNSG", "CURDIR", "CUSHORT", "CUSTOM", "CVD", "CVI", "CVL", "CVLONGINT", "CVS",
    "CVSHORT", "DATA", "DATE", "DATEADD", "DATEDIFF", "DATEPART", "DATESERIAL", "DATEVALUE", "DAY", "DEALLOCATE",
    "DECLARE", "DEF", "DEFBYTE", "DEFDBL", "DEFINE", "DEFINED", "DEFINT", "DEFLNG", "DEFLONGINT", "DEFSHORT",
    "DEFSNG", "DEFSTR", "DEFUBYTE", "DEFUINT", "DEFULONGINT", "DEFUSHORT", "DELETE", "DESTRUCTOR", "DIM", "DIR", "DO",
    "DOUBLE", "DRAW", "DYLIBFREE", "DYLIBLOAD", "DYLIBSYMBOL", "ELSE", "ELSEIF", "ENCODING", "END", "ENDIF", "ENUM",
    "ENVIRON", "EOF", "EQV", "ERASE", "ERFN", "ERL", "ERMN", "ERR", "ERROR", "EVENT", "EXEC", "EXEPATH", "EXIT",
    "EXP", "EXPLICIT", "EXPORT", "EXTENDS", "EXTERN", "FALSE", "FIELD", "FILEATTR", "FILECOPY", "FILEDATETIME",
    "FILEEXISTS", "FILELEN", "FIX", "FLIP", "FOR", "FORMAT", "FRAC", "FRE", "FREEFILE", "FUNCTION", "GET",
    "GETJOYSTICK", "GETKEY", "GETMOUSE", "GOSUB", "GOTO", "HEX", "HIBYTE", "HIWORD", "HOUR", "IF", "IIF",
    "IMAGECONVERTROW", "IMAGECREATE", "IMAGEDESTROY", "IMAGEINFO", "IMP", "IMPLEMENTS", "IMPORT", "INKEY", "INP",
    "INPUT", "INSTR", "INSTRREV", "INT", "INTEGER", "IS", "ISDATE", "ISREDIRECTED", "KILL", "LBOUND", "LCASE", "LEFT",
    "LEN", "LET", "LIB", "LINE", "LOBYTE", "LOC", "LOCAL", "LOCATE", "LOCK", "LOF", "LOG", "LONG", "LONGINT", "LOOP",
    "LOWORD", "LPOS", "LPRINT", "LSET", "LTRIM", "MID", "MINUTE", "MKD", "MKDIR", "MKI", "MKL", "MKLONGINT", "MKS",
    "MKSHORT", "MOD", "MONTH", "MONTHNAME", "MULTIKEY", "MUTEXCREATE", "MUTEXDESTROY", "MUTEXLOCK", "MUTEXUNLOCK",
    "NAKED", "NAME", "NAMESPACE", "NEW", "NEXT", "NOT", "NOW", "OBJECT", "OCT", "OFFSETOF", "ON", "ONCE", "OPEN",
    "OPERATOR", "OPTION", "OR", "ORELSE", "OUT", "OUTPUT", "OVERLOAD", "OVERRIDE", "PAINT", "PALETTE", "PASCAL",
    "PCOPY", "PEEK", "PMAP", "POINT", "POINTCOORD", "POINTER", "POKE", "POS", "PRESERVE", "PRESET", "PRINT",
    "PRIVATE", "PROCPTR", "PROPERTY", "PROTECTED", "PSET", "PTR", "PUBLIC", "PUT", "RANDOM", "RANDOMIZE", "READ",
    "REALLOCATE", "REDIM", "REM", "RESET", "RESTORE", "RESUME", "RETURN", "RGB", "RGBA", "RIGHT", "RMDIR", "RND",
    "RSET", "RTRIM", "RUN", "SADD", "SCOPE", "SCREEN", "SCREENCONTROL", "SCREENCOPY", "SCREENEVENT", "SCREENGLPROC",
    "SCREENINFO", "SCREENLIST", "SCREENLOCK", "SCREENPTR", "SCREENRES", "SCREENSET", "SCREENSYNC", "SCREENUNLOCK",
    "SECOND", "SEEK", "SELECT", "SETDATE", "SETENVIRON", "SETMOUSE", "SETTIME", "SGN", "SHARED", "SHELL", "SHL",
    "SHORT", "SHR", "SIN", "SINGLE", "SIZEOF", "SLEEP", "SPACE", "SPC", "SQR", "STATIC", "STDCALL", "STEP", "STICK",
    "STOP", "STR", "STRIG", "STRING", "STRPTR", "SUB", "SWAP", "SYSTEM", "TAB", "TAN", "THEN", "THIS", "THREADCALL",
    "THREADCREATE", "THREADDETACH", "THREADSELF", "THREADWAIT", "TIME", "TIMER", "TIMESERIAL", "TIMEVALUE", "TO",
    "TRANS", "TRIM", "TRUE", "TYPE", "TYPEOF", "UBOUND", "UBYTE", "UCASE", "UINTEGER", "ULONG", "ULONGINT", "UNDEF",
    "UNION", "UNLOCK", "UNSIGNED", "UNTIL", "USHORT", "USING", "VAL", "VALINT", "VALLNG", "VALUINT", "VALULNG", "VAR",
    "VARPTR", "VA_ARG", "VA_FIRST", "VA_NEXT", "VIEW", "VIRTUAL", "WAIT", "WBIN", "WCHR", "WEEKDAY", "WEEKDAYNAME",
    "WEND", "WHEX", "WHILE", "WIDTH", "WINDOW", "WINDOWTITLE", "WINPUT", "WITH", "WOCT", "WRITE", "WSPACE", "WSTR",
    "WSTRING", "XOR", "YEAR", "ZSTRING",
};

}  // namespace

constinit const DialectTable kFbTable = MakeDialectTable(Dialect::Fb, kWords, kDirectives, kKeywords,
                                                         DialectRules{.continuation = true,
                                                                      .strings = StringRules::Escapes,
                                                                      .blockComments = true,
                                                                      .directivesToLineEnd = true,
                                                                      .fieldBodies = true});

}  // namespace tavlo
