x = 1
END IF
FOR i = 1 TO 2
PRINT i
