DECLARE SUB Show (n)
TYPE Pair
a AS INTEGER
END TYPE
DEF FNTwice(x) = x * 2
DEF FNBig(x)
FNBig = x * 100
END DEF
FOR i = 1 TO 3: FOR j = 1 TO 2
PRINT i * j;
NEXT j, i
DO WHILE k < 3
k = k + 1
LOOP
WHILE k > 0: k = k - 1: WEND
IF k = 0 THEN
PRINT "zero: done"
ELSEIF k < 0 THEN
PRINT "negative"
ELSE
IF k > 9 THEN PRINT "big": k = 9
END IF
SELECT CASE k
CASE 0
PRINT "none"
CASE ELSE
PRINT "some"
END SELECT
END
SUB Show (n)
PRINT n
END SUB
