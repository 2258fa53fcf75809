10 REM Line numbers in front of their statements
20 DIM A(10)
30 FOR I = 1 TO 10
40     A(I) = I * I
50 NEXT I
60 GOSUB 200
70 IF A(3) > 5 THEN PRINT "big" ELSE PRINT "small"
80 END
200 REM print them
210 FOR I = 1 TO 10: PRINT A(I);: NEXT I
220 PRINT
230 RETURN
