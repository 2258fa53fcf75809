// QuickBASIC, the default dialect: its block words and its keywords.
#include "format/dialect_table.h"

namespace tavlo {
namespace {

using C = KeywordClass;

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
constexpr auto kWords = JoinRows(kOwnWords, kQuickBasicMiddlesAndClosers, kQuickBasicLoneWords);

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
