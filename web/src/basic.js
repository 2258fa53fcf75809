// BASIC highlighting for the editors: keywords, strings, numbers, comments
// (' and REM), metacommands and preprocessor lines, line numbers.
import { StreamLanguage } from '@codemirror/language';

const KEYWORDS = new Set(
  `ABS ACCESS ALIAS AND ANY APPEND AS ASC ATN BASE BEEP BINARY BLOAD BSAVE BYVAL CALL CALLS CASE CDBL
  CDECL CHAIN CHDIR CHR CINT CIRCLE CLEAR CLNG CLOSE CLS COLOR COM COMMAND COMMON CONST COS CSNG
  CSRLIN CVD CVDMBF CVI CVL CVS CVSMBF DATA DATE DECLARE DEF DEFDBL DEFINT DEFLNG DEFSNG DEFSTR DIM DO
  DOUBLE DRAW ELSE ELSEIF END ENDIF ENVIRON EOF EQV ERASE ERDEV ERL ERR ERROR EXIT EXP FIELD FILEATTR
  FILES FIX FN FOR FRE FREEFILE FUNCTION GET GOSUB GOTO HEX IF IMP INKEY INP INPUT INSTR INT INTEGER
  IOCTL IS KEY KILL LBOUND LCASE LEFT LEN LET LINE LIST LOC LOCATE LOCK LOF LOG LONG LOOP LPOS LPRINT
  LSET LTRIM MID MKD MKDIR MKI MKL MKS MOD NAME NEXT NOT OCT OFF ON OPEN OPTION OR OUT OUTPUT PAINT
  PALETTE PCOPY PEEK PEN PLAY PMAP POINT POKE POS PRESET PRINT PSET PUT RANDOM RANDOMIZE READ REDIM
  RESET RESTORE RESUME RETURN RIGHT RMDIR RND RSET RTRIM RUN SADD SCREEN SEEK SEG SELECT SHARED SHELL
  SGN SIN SINGLE SLEEP SOUND SPACE SPC SQR STATIC STEP STICK STOP STR STRIG STRING SUB SWAP SYSTEM TAB
  TAN THEN TIME TIMER TO TROFF TRON TYPE UBOUND UCASE UEVENT UNLOCK UNTIL USING VAL VARPTR VARSEG VIEW
  WAIT WEND WHILE WIDTH WINDOW WRITE XOR
  BYREF CONSTRUCTOR DESTRUCTOR ENUM EXTENDS NAMESPACE OPERATOR PROPERTY PRIVATE PUBLIC SCOPE UNION
  WITH CONTINUE BYTE UBYTE SHORT USHORT ULONG LONGINT ULONGINT PTR POINTER ZSTRING WSTRING BOOLEAN
  TRUE FALSE NEW DELETE THIS ORELSE ANDALSO OVERLOAD VIRTUAL ABSTRACT OVERRIDE`.split(/\s+/),
);

const basic = {
  name: 'basic',
  startState: () => ({ lineStart: true }),
  token(stream, state) {
    if (stream.sol()) state.lineStart = true;
    if (stream.eatSpace()) return null;
    const atStart = state.lineStart;
    state.lineStart = false;
    if (stream.peek() === "'") {
      stream.skipToEnd();
      return 'comment';
    }
    if (stream.peek() === '"') {
      stream.next();
      while (!stream.eol() && stream.next() !== '"') {}
      return 'string';
    }
    if (atStart && stream.match(/^[$#][A-Za-z_]\w*/)) {
      stream.skipToEnd();
      return 'meta';
    }
    if (atStart && stream.match(/^\d+/)) return 'labelName';
    if (stream.match(/^&[HhOoBb][0-9A-Fa-f]+[%&!#]?/) || stream.match(/^(\d+\.?\d*|\.\d+)([EeDd][+-]?\d+)?[%&!#@]?/)) {
      return 'number';
    }
    if (stream.match(/^[A-Za-z_][\w.]*[$%&!#]?/)) {
      const word = stream.current().toUpperCase().replace(/[$%&!#]$/, '');
      if (word === 'REM') {
        stream.skipToEnd();
        return 'comment';
      }
      return KEYWORDS.has(word) ? 'keyword' : 'variableName';
    }
    stream.next();
    return stream.current() === ':' ? 'punctuation' : 'operator';
  },
};

/** The BASIC language of the editors. */
export const basicLanguage = StreamLanguage.define(basic);
