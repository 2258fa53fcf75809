' INVENTRY.BAS - stock keeping for the hardware counter
' Version 2.1, for the shop's old PC
REM Keeps the stock list in memory and saves it to INVENTRY.DAT on exit.
REM Menu choices: add, list, change, sort, search, reorder report.
'
DECLARE SUB AddItem ()
DECLARE SUB ListItems ()
DECLARE SUB EditItem ()
DECLARE SUB SortItems ()
DECLARE SUB SearchItems ()
DECLARE SUB SaveFile ()
DECLARE SUB LoadFile ()
DECLARE SUB ShowHelp ()
DECLARE SUB ReorderReport ()
DECLARE SUB DrawBox (top, lft, bot, rgt)
DECLARE FUNCTION Confirm (prompt$)
DECLARE FUNCTION FindItem (code$)
DECLARE FUNCTION StatusText$ (n)
DECLARE FUNCTION StockValue# ()

DEFINT A-Z

CONST MAXITEMS = 200
CONST FALSE = 0, TRUE = NOT FALSE
CONST DATAFILE = "INVENTRY.DAT"
CONST PAGELINES = 18

' One record per stock item
TYPE ItemRec
	Code AS STRING * 8
	Desc AS STRING * 30
	Qty AS INTEGER          ' units on hand
	Reorder AS INTEGER      ' order more at this level
	Price AS DOUBLE
END TYPE

DIM SHARED Items(1 TO MAXITEMS) AS ItemRec
DIM SHARED ItemCount AS INTEGER
DIM SHARED Changed AS INTEGER   ' TRUE when the list needs saving

' Price with sales tax added
DEF FNWithTax# (p#) = p# * 1.075#

' Right-justify a number in a field w wide
DEF FNPad$ (n, w)
s$ = LTRIM$(STR$(n))
IF LEN(s$) < w THEN s$ = SPACE$(w - LEN(s$)) + s$
FNPad$ = s$
END DEF

' Switch CAPS LOCK off through the BIOS keyboard flags
DEF SEG = &H40
kb = PEEK(&H17)
POKE &H17, kb AND &HBF
DEF SEG

ItemCount = 0: Changed = FALSE   ' start with an empty list
CALL LoadFile

MainMenu:
CLS  
CALL DrawBox(2, 10, 16, 70)
LOCATE 3, 26: PRINT "STOCK KEEPING - MAIN MENU"
LOCATE 5, 20: PRINT "1. Add new items"
LOCATE 6, 20: PRINT "2. List all items"
LOCATE 7, 20: PRINT "3. Receive / issue / change an item"
LOCATE 8, 20: PRINT "4. Sort by item code"
LOCATE 9, 20: PRINT "5. Search descriptions"
LOCATE 10, 20: PRINT "6. Reorder report"
LOCATE 11, 20: PRINT "7. Save now"
LOCATE 12, 20: PRINT "H. Help      Q. Quit"
LOCATE 14, 20: PRINT "Items on file:"; FNPad$(ItemCount, 5)
Retry: LOCATE 15, 20: INPUT "Choice: ", choice$
SELECT CASE UCASE$(LEFT$(choice$, 1))
CASE "1"
CALL AddItem
CASE "2"
CALL ListItems
CASE "3"
CALL EditItem
CASE "4"
CALL SortItems: LOCATE 15, 40: PRINT "Sorted.": SLEEP 1
CASE "5"
CALL SearchItems
CASE "6"
CALL ReorderReport
CASE "7"
CALL SaveFile
CASE "H", "?"
CALL ShowHelp
CASE "T"
GOSUB SelfTest
CASE "Q", "X"
GOTO Quit
CASE ELSE
BEEP
LOCATE 15, 20: PRINT SPACE$(40)
GOTO Retry
END SELECT
GOTO MainMenu

Quit:
CLS
  IF Changed THEN
IF Confirm("Save changes") THEN CALL SaveFile
      END IF
v# = StockValue#
PRINT "Stock value: "; v#
PRINT "With tax:    "; FNWithTax#(v#)
PRINT "Goodbye."
END

REM Self test from the first version (type T at the menu).
REM Kept in the old numbered style: it still works, so leave it.
SelfTest:
100 CLS : PRINT "SELF TEST": PASS = 0
110 PASS = PASS + 1: PRINT "Pass"; PASS; ": ";
120 FOR I = 1 TO 5: PRINT I; : NEXT I
130 PRINT
140 IF PASS < 3 THEN GOTO 110
150 GOSUB 200
160 PRINT "Test done: press a key"
170 IF INKEY$ = "" THEN GOTO 170
180 RETURN
200 REM check the item table
210 E = 0
220 FOR I = 1 TO ItemCount
230 IF Items(I).Qty < 0 THEN E = E + 1
240 NEXT I
250 PRINT "Negative quantities:"; E
260 RETURN

SUB AddItem
' Add new items until a blank code is entered
DO
IF ItemCount >= MAXITEMS THEN PRINT "The list is full.": SLEEP 2: EXIT SUB
CLS
PRINT "NEW ITEM  (leave the code blank to stop)"
PRINT
INPUT "Item code: ", c$
IF c$ = "" THEN EXIT DO
IF FindItem(c$) > 0 THEN
PRINT "Code "; c$; " is already on file."
ELSE
n = ItemCount + 1
Items(n).Code = UCASE$(c$)
LINE INPUT "Description: "; d$
Items(n).Desc = d$
INPUT "Quantity on hand: ", Items(n).Qty
INPUT "Reorder level: ", Items(n).Reorder
INPUT "Unit price: ", Items(n).Price
ItemCount = n: Changed = TRUE
END IF  
LOOP UNTIL NOT Confirm("Add another")
END SUB

SUB ListItems
   CLS
   PRINT "CODE     DESCRIPTION                      QTY  REORD    PRICE  STATUS"
   PRINT STRING$(78, "-")
   row = 0
   FOR i = 1 TO ItemCount
   PRINT Items(i).Code; " "; Items(i).Desc;
   PRINT USING " ##### ##### #####.## "; Items(i).Qty; Items(i).Reorder; Items(i).Price;
   PRINT StatusText$(i)
   row = row + 1
   IF row MOD PAGELINES = 0 AND i < ItemCount THEN
   PRINT "-- more: press a key --";
   WHILE INKEY$ = "": WEND
   PRINT
   END IF
   NEXT i
      PRINT STRING$(78, "-")
   PRINT "Items:"; ItemCount; "   Total value: "; StockValue#
   PRINT "Press a key to return to the menu...";
   k$ = INPUT$(1)
END SUB

SUB EditItem
CLS
INPUT "Code of the item to change: ", c$
n = FindItem(c$)
IF n = 0 THEN PRINT "No such item.": SLEEP 2: EXIT SUB
  PRINT
  PRINT "Item:  "; Items(n).Code; " "; Items(n).Desc; "  Qty:"; Items(n).Qty
  PRINT
PRINT "1) Receive  2) Issue  3) New price  4) New reorder level  5) Delete"
INPUT "Which: ", k
SELECT CASE k
    CASE 1
INPUT "Quantity received: ", q
IF q > 0 THEN Items(n).Qty = Items(n).Qty + q ELSE PRINT "Ignored."
    CASE 2
INPUT "Quantity issued: ", q
IF q > Items(n).Qty THEN
PRINT "Only"; Items(n).Qty; "on hand - issuing all of them."
q = Items(n).Qty
ELSEIF q < 0 THEN
PRINT "A negative amount can't be issued."
q = 0
ELSEIF q = 0 THEN
PRINT "Nothing issued."
ELSE
PRINT "Issued"; q
END IF
Items(n).Qty = Items(n).Qty - q
    CASE 3
PRINT "Old price: "; Items(n).Price
INPUT "New price: ", p#
IF p# >= 0 THEN Items(n).Price = p#
    CASE 4
INPUT "New reorder level: ", Items(n).Reorder
    CASE 5
IF Confirm("Delete " + RTRIM$(Items(n).Code)) THEN
FOR i = n TO ItemCount - 1
Items(i) = Items(i + 1)
NEXT i
ItemCount = ItemCount - 1
END IF
    CASE ELSE
PRINT "Nothing changed.": SLEEP 1
EXIT SUB
END SELECT
Changed = TRUE
SLEEP 1
END SUB

SUB SortItems
REM Simple exchange sort on the item code
DIM t AS ItemRec
FOR i = 1 TO ItemCount - 1
	FOR j = i + 1 TO ItemCount
		IF Items(j).Code < Items(i).Code THEN
		t = Items(i): Items(i) = Items(j): Items(j) = t
	END IF
NEXT j, i
IF ItemCount > 1 THEN Changed = TRUE
END SUB

SUB SearchItems
CLS
LINE INPUT "Look for (a word in the description): "; f$
f$ = UCASE$(LTRIM$(RTRIM$(f$)))
IF f$ = "" THEN EXIT SUB
found = 0: i = 0
DO
i = i + 1
IF i > ItemCount THEN EXIT DO
IF INSTR(UCASE$(Items(i).Desc), f$) > 0 THEN
PRINT Items(i).Code; "  "; Items(i).Desc; "  Qty:"; Items(i).Qty
found = found + 1
END IF
LOOP
IF found = 0 THEN PRINT "Nothing matches '"; f$; "'." ELSE PRINT found; "found."
PRINT "Press a key...";
k$ = INPUT$(1)
END SUB

SUB SaveFile
' Note: don't write an empty list over a good file; it's an easy mistake
IF ItemCount = 0 THEN PRINT "Nothing to save.": SLEEP 1: EXIT SUB
f = FREEFILE
OPEN DATAFILE FOR OUTPUT AS #f
FOR i = 1 TO ItemCount
WRITE #f, Items(i).Code, Items(i).Desc, Items(i).Qty, Items(i).Reorder, Items(i).Price
NEXT  
CLOSE #f: REM file is closed, the list is safe
Changed = FALSE
PRINT "Saved"; ItemCount; "items to "; DATAFILE
END SUB

SUB LoadFile
' Opening FOR APPEND creates the file if it is missing, so LOF tells us
f = FREEFILE
OPEN DATAFILE FOR APPEND AS #f
size& = LOF(f)
CLOSE #f
IF size& = 0 THEN
  PRINT "Can't find any items in "; DATAFILE; " - starting a new list."
  SLEEP 2
  EXIT SUB
END IF
OPEN DATAFILE FOR INPUT AS #f
ItemCount = 0
WHILE NOT EOF(f) AND ItemCount < MAXITEMS
ItemCount = ItemCount + 1
INPUT #f, Items(ItemCount).Code, Items(ItemCount).Desc
INPUT #f, Items(ItemCount).Qty, Items(ItemCount).Reorder, Items(ItemCount).Price
WEND
CLOSE #f
IF ItemCount = MAXITEMS THEN PRINT "List full: only the first"; MAXITEMS; "items were loaded.": SLEEP 2
Changed = FALSE
END SUB

SUB ShowHelp
CLS
PRINT "HELP"
PRINT
PRINT "Codes: up to 8 letters or digits, e.g. BOLT-M6"
PRINT "Reorder level: when the quantity drops to this, the item"
PRINT "               shows up on the reorder report."
PRINT "Status:  OUT = none left,  LOW = at or below the reorder level,"
PRINT "         OK  = enough,     OVER = more than 4 times the level."
PRINT
PRINT "Press a key...";
WHILE INKEY$ = ""
WEND
END SUB

Sub DrawBox (top, lft, bot, rgt)
' Double-line frame: corners first, then the sides
If bot <= top Or rgt <= lft Then Exit Sub
Locate top, lft: Print CHR$(201);
Locate top, rgt: Print CHR$(187);
Locate bot, lft: Print CHR$(200);
Locate bot, rgt: Print CHR$(188);
For i = lft + 1 To rgt - 1
  Locate top, i: Print CHR$(205);
  Locate bot, i: Print CHR$(205);
Next
For i = top + 1 To bot - 1
Locate i, lft: Print CHR$(186);
Locate i, rgt: Print CHR$(186);
Next i  
' Shadow under the box when there is room for it
If bot < 25 Then
Locate bot + 1, lft + 2
Print String$(rgt - lft - 1, 176);
End If
End Sub

FUNCTION Confirm (prompt$)
' Ask a yes/no question; TRUE means yes
PRINT prompt$; " (Y/N)? ";
DO
k$ = UCASE$(INKEY$)
LOOP UNTIL k$ = "Y" OR k$ = "N"
PRINT k$
IF k$ = "Y" THEN Confirm = TRUE ELSE Confirm = FALSE
END FUNCTION

FUNCTION FindItem (code$)
' Linear search by code, 0 = not found
FindItem = 0
c$ = UCASE$(LTRIM$(RTRIM$(code$)))
IF c$ = "" THEN EXIT FUNCTION
FOR i = 1 TO ItemCount
IF RTRIM$(Items(i).Code) = c$ THEN FindItem = i: EXIT FUNCTION
NEXT i
END FUNCTION

FUNCTION StatusText$ (n)
' Short status word for item n
q = Items(n).Qty: r = Items(n).Reorder
SELECT CASE q
CASE IS <= 0
StatusText$ = "OUT"
CASE 1 TO r
StatusText$ = "LOW"
CASE IS > 4 * r
StatusText$ = "OVER"
CASE ELSE
StatusText$ = "OK"
END SELECT
END FUNCTION

FUNCTION StockValue#
t# = 0
FOR i = 1 TO ItemCount
    t# = t# + Items(i).Qty * Items(i).Price
NEXT i
StockValue# = t#
END FUNCTION

SUB ReorderReport
CLS
PRINT "REORDER REPORT"
PRINT "Items at or below their reorder level:"
PRINT
cnt = 0: total# = 0
i = 1
DO WHILE i <= ItemCount
IF Items(i).Qty <= Items(i).Reorder THEN
need = Items(i).Reorder * 2 - Items(i).Qty   ' bring it up to twice the level
PRINT Items(i).Code; " "; Items(i).Desc; " order"; need
cnt = cnt + 1: total# = total# + need * Items(i).Price
END IF
i = i + 1
LOOP
PRINT
IF cnt = 0 THEN PRINT "Nothing to order." ELSE PRINT "Lines to order: "; cnt
PRINT USING "Estimated cost: $$#####.##"; total#
' TODO: check this block
IF cnt > 10 THEN PRINT "That is a long list - phone the supplier."
END IF
PRINT
PRINT "Press a key...";
k$ = INPUT$(1)
END SUB
