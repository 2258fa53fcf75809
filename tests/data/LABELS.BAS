Start: CLS
Again : x = x + 1: IF x < 3 THEN GOTO Again
Retry	:PRINT "retry: "; n
  Done  :: END
CLS: PRINT
