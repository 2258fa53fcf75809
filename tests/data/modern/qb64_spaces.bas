'$DYNAMIC
$CONSOLE
OPTION _EXPLICIT

CONST SCREEN_W = 640, SCREEN_H = 480

TYPE Player
    x AS SINGLE
    y AS SINGLE
    lives AS INTEGER
    name AS STRING * 16
END TYPE

DIM SHARED hero AS Player
DIM SHARED score AS LONG, level AS INTEGER

$IF WIN THEN
    DECLARE LIBRARY
        FUNCTION GetTickCount& ()
    END DECLARE
$ELSE
    DECLARE LIBRARY
        FUNCTION clock& ()
    END DECLARE
$END IF

SCREEN _NEWIMAGE(SCREEN_W, SCREEN_H, 32)
_TITLE "Asteroids"

InitGame
DO
    _LIMIT 60
    ' Read the keys first
    HandleInput
    UpdateWorld
    DrawWorld
    IF hero.lives = 0 THEN EXIT DO
    _DISPLAY
LOOP UNTIL _KEYDOWN(27)
GOSUB ShowScore
END

ShowScore:
PRINT "Score:"; score
RETURN

SUB InitGame
    hero.x = SCREEN_W / 2: hero.y = SCREEN_H / 2
    hero.lives = 3
    hero.name = "Ace"
    score = 0
    FOR level = 1 TO 3: score = score + level: NEXT
    ' level 1 again
    level = 1
END SUB

SUB HandleInput
    DIM k AS LONG
    k = _KEYHIT
    SELECT CASE k
        CASE 18432 ' up
            hero.y = hero.y - 4
        CASE 20480 ' down
            hero.y = hero.y + 4
        CASE 19200, 19712
            ' left or right
            IF k = 19200 THEN hero.x = hero.x - 4 ELSE hero.x = hero.x + 4
        CASE ELSE
            ' nothing to do
    END SELECT
END SUB

SUB UpdateWorld
    DIM i AS INTEGER
    FOR i = 1 TO 10
        IF i MOD 2 = 0 THEN
            score = score + i
        ELSEIF i = 5 THEN
            score = score - 1
        ELSE
            ' odd ones give nothing
        END IF
    NEXT i
    IF hero.x < 0 OR hero.x > SCREEN_W OR _
       hero.y < 0 OR hero.y > SCREEN_H THEN
        hero.lives = hero.lives - 1
    END IF
END SUB

SUB DrawWorld
    CLS
    LINE (hero.x - 5, hero.y - 5)-(hero.x + 5, hero.y + 5), _RGB32(255, 255, 0), BF
    _PRINTSTRING (10, 10), "Lives:" + STR$(hero.lives)
    DO WHILE _MOUSEINPUT
        IF _MOUSEBUTTON(1) THEN
            CIRCLE (_MOUSEX, _MOUSEY), 3, _RGB32(255, 0, 0)
        END IF
    LOOP
END SUB

FUNCTION Clamp! (v AS SINGLE, lo AS SINGLE, hi AS SINGLE)
    IF v < lo THEN
        Clamp = lo
    ELSEIF v > hi THEN
        Clamp = hi
    ELSE
        Clamp = v
    END IF
END FUNCTION
