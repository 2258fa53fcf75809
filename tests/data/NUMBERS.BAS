10 REM a numbered program
20 FOR I = 1 TO 3: PRINT I: NEXT I
00030 GOSUB 100
40 END
100 PRINT "sub: at 100" ' the subroutine
110 RETURN
Again: x = x + 1: IF x < 3 THEN GOTO Again
Done:
   ' a lone comment
x = 1 ' a comment
x = 12345678: y = 1 '16 columns
