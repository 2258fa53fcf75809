' labels.bas -- QB64 line labels with a full stop
DECLARE SUB Report (n AS INTEGER)
CALL Report(2)
END

SUB Report (n AS INTEGER)
    IF n > 1 THEN GOTO 2.5
    PRINT "one"
2.5 PRINT "more": n = n - 1
    IF n > 0 THEN GOTO 2.5
3.1 END SUB
