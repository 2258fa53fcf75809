// QuickBASIC, the default dialect: its block words and its keywords.
#include "format/dialect_table.h"

namespace tavlo {
namespace {

using C = KeywordClass;

constexpr BlockWord kWords[] = {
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
    {"ELSE", C::Divides, kLone},
    {"CASE", C::Divides},
    {"ELSEIF", C::Divides},
    {"NEXT", C::Closes, kLone, BlockBody::Code, "FOR"},
    {"LOOP", C::Closes, kLone, BlockBody::Code, "DO"},
    {"WEND", C::Closes, kLone, BlockBody::Code, "WHILE"},
    // Statements that stand alone as one word: "CLS: x = 1" holds no label.
    {"BEEP", C::None, kLone},
    {"CLEAR", C::None, kLone},
    {"CLOSE", C::None, kLone},
    {"CLS", C::None, kLone},
    {"CONT", C::None, kLone},
    {"FILES", C::None, kLone},
    {"LPRINT", C::None, kLone},
    {"PALETTE", C::None, kLone},
    {"PRINT", C::None, kLone},
    {"RANDOMIZE", C::None, kLone},
    {"RESET", C::None, kLone},
    {"RESTORE", C::None, kLone},
    {"RESUME", C::None, kLone},
    {"RETURN", C::None, kLone},
    {"RUN", C::None, kLone},
    {"SHELL", C::None, kLone},
    {"SLEEP", C::None, kLone},
    {"STOP", C::None, kLone},
    {"SYSTEM", C::None, kLone},
    {"TROFF", C::None, kLone},
    {"TRON", C::None, kLone},
    {"VIEW", C::None, kLone},
    {"WINDOW", C::None, kLone},
    {"WRITE", C::None, kLone},
};

// Statements, functions, operators and metacommands.
constexpr std::string_view kKeywords[] = {
    "$DYNAMIC", "$INCLUDE", "$STATIC", "ABS", "ABSOLUTE", "ACCESS", "ALIAS", "AND", "ANY", "APPEND", "AS", "ASC",
    "ATN", "BASE", "BEEP", "BINARY", "BLOAD", "BSAVE", "BYVAL", "CALL", "CALLS", "CASE", "CDBL", "CDECL", "CHAIN",
    "CHDIR", "CHR$", "CINT", "CIRCLE", "CLEAR", "CLNG", "CLOSE", "CLS", "COLOR", "COM", "COMMAND$", "COMMON",
    "CONST", "CONT", "COS", "CSNG", "CSRLIN", "CVD", "CVDMBF", "CVI", "CVL", "CVS", "CVSMBF", "DATA", "DATE$",
    "DECLARE", "DEF", "DEFDBL", "DEFINT", "DEFLNG", "DEFSNG", "DEFSTR", "DIM", "DO", "DOUBLE", "DRAW", "ELSE",
    "ELSEIF", "END", "ENVIRON", "ENVIRON$", "EOF", "EQV", "ERASE", "ERDEV", "ERDEV$", "ERL", "ERR", "ERROR", "EXIT",
    "EXP", "FIELD", "FILEATTR", "FILES", "FIX", "FN", "FOR", "FRE", "FREEFILE", "FUNCTION", "GET", "GOSUB", "GOTO",
    "HEX$", "IF", "IMP", "INKEY$", "INP", "INPUT", "INPUT$", "INSTR", "INT", "INTEGER", "IOCTL", "IOCTL$", "IS",
    "KEY", "KILL", "LBOUND", "LCASE$", "LEFT$", "LEN", "LET", "LINE", "LIST", "LOC", "LOCAL", "LOCATE", "LOCK",
    "LOF", "LOG", "LONG", "LOOP", "LPOS", "LPRINT", "LSET", "LTRIM$", "MID$", "MKD$", "MKDIR", "MKDMBF$", "MKI$",
    "MKL$", "MKS$", "MKSMBF$", "MOD", "NAME", "NEXT", "NOT", "OCT$", "OFF", "ON", "OPEN", "OPTION", "OR", "OUT",
    "OUTPUT", "PAINT", "PALETTE", "PCOPY", "PEEK", "PEN", "PLAY", "PMAP", "POINT", "POKE", "POS", "PRESET",
    "PRINT", "PSET", "PUT", "RANDOM", "RANDOMIZE", "READ", "REDIM", "REM", "RESET", "RESTORE", "RESUME", "RETURN",
    "RIGHT$", "RMDIR", "RND", "RSET", "RTRIM$", "RUN", "SADD", "SCREEN", "SEEK", "SEG", "SELECT", "SETMEM", "SGN",
    "SHARED", "SHELL", "SIGNAL", "SIN", "SINGLE", "SLEEP", "SOUND", "SPACE$", "SPC", "SQR", "STATIC", "STEP",
    "STICK", "STOP", "STR$", "STRIG", "STRING", "STRING$", "SUB", "SWAP", "SYSTEM", "TAB", "TAN", "THEN", "TIME$",
    "TIMER", "TO", "TROFF", "TRON", "TYPE", "UBOUND", "UCASE$", "UEVENT", "UNLOCK", "UNTIL", "USING", "VAL",
    "VARPTR", "VARPTR$", "VARSEG", "VIEW", "WAIT", "WEND", "WHILE", "WIDTH", "WINDOW", "WRITE", "XOR",
};

}  // namespace

constinit const DialectTable kQbTable = MakeDialectTable(Dialect::Qb, kWords, {}, kKeywords, DialectRules{});

}  // namespace tavlo
