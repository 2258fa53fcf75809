' demo.bas -- a QB64 window demo
$NOPREFIX
$CONSOLE
$RESIZE:ON
OPTION _EXPLICIT

$IF WIN THEN
    DECLARE LIBRARY
        FUNCTION GetTickCount& ()
        SUB Sleep (BYVAL ms AS _UNSIGNED LONG)
    END DECLARE
$ELSEIF MAC THEN
    DECLARE DYNAMIC LIBRARY "libc"
        FUNCTION getpid& ()
    END DECLARE
$ELSE
    DECLARE CUSTOMTYPE LIBRARY "helpers"
        SUB set_title (t AS STRING)
    END DECLARE
$END IF

TYPE Sprite
    x AS SINGLE
    y AS SINGLE
    Scope AS LONG
    image AS LONG
END TYPE

DIM SHARED sprites(1 TO 10) AS Sprite
DIM SHARED running AS _BYTE
CONST WIDE = 640, HIGH = 480

SCREEN _NEWIMAGE(WIDE, HIGH, 32)
_TITLE "Demo: move with the arrows"

running = -1
DO:
    _LIMIT 60
    CLS
    Update
    IF _KEYDOWN(27) THEN running = 0
    SELECT EVERYCASE _KEYHIT
        CASE 18432: sprites(1).y = sprites(1).y - 1
        CASE 20480: sprites(1).y = sprites(1).y + 1
        CASE IS > 0: PRINT "key"
    END SELECT
    _DISPLAY
LOOP WHILE running
END 0

SUB Update
    DIM i AS INTEGER
    FOR i = LBOUND(sprites) TO UBOUND(sprites)
        IF sprites(i).x > WIDE AND _
           sprites(i).y > HIGH THEN
            sprites(i).x = 0
        ELSEIF sprites(i).x < 0 THEN
            sprites(i).x = WIDE
        ENDIF
        LINE (sprites(i).x, sprites(i).y)-STEP(4, 4), _
             _RGB32(255, 255, 0), BF
    NEXT
    WHILE(NOT _KEYDOWN(32))
        EXIT WHILE
    WEND
END SUB

FUNCTION Clamp! (v AS SINGLE, lo AS SINGLE, hi AS SINGLE)
    IF v < lo THEN Clamp = lo: EXIT FUNCTION
    IF v > hi THEN Clamp = hi ELSE Clamp = v
END FUNCTION
