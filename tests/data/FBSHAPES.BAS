'' shapes.bas -- a small shape list, written for FreeBASIC
#include once "crt/math.bi"
#ifndef NULL
#define NULL 0
#endif

/'
   The shapes keep their own area and name:
   every kind derives from Shape.
'/

Namespace Geometry

Enum ShapeKind
    SK_CIRCLE = 1
    SK_RECT
End Enum

Type Shape Extends Object
    Declare Constructor()
    Declare Virtual Destructor()
    Declare Abstract Function Area() As Double
    Declare Property Name() As String
    Declare Operator Cast() As String
    scope As Integer   ' a field that happens to be called scope
    kind As ShapeKind
    Union
        tag As Integer
        flags As UByte
    End Union
End Type

Type ShapePtr As Shape Ptr

Constructor Shape()
    This.kind = SK_CIRCLE
End Constructor

Destructor Shape()
End Destructor

Property Shape.Name() As String
    Select Case This.kind
    Case SK_CIRCLE: Property = "circle"
    Case Else: Property = "rect"
    End Select
End Property

Operator Shape.Cast() As String
    Operator = This.Name & " of area " & Str(This.Area())
End Operator

Operator = (ByRef a As Shape, ByRef b As Shape) As Integer
    Operator = (a.kind = b.kind)
End Operator

End Namespace

Private Function Hypot(ByVal x As Double, ByVal y As Double) As Double
    Function = sqr(x * x + _
                   y * y)
End Function

Public Sub Report(ByVal count As Integer, _
                  ByRef title As String)
    Dim As Integer i
    For i = 1 To count
        If i Mod 2 = 0 Then Print "even": Continue For
        Print title; i /' inline note: not a colon cut '/ : Print
    Next i
End Sub

#macro REPEAT(n)
    For __i As Integer = 1 To n
#endmacro
#macro END_REPEAT()
    Next
#endmacro

#define SQUARE(x) ((x) * (x))
#define SWAP_IF(a, b) If a > b Then Swap a, b : End If

Extern "C"
    Declare Function puts(ByVal s As ZString Ptr) As Long
End Extern

Static Sub Spin(ByVal n As Integer)
    Asm
        mov ecx, [n]
        sub ecx, 1
        loop spin_again
    End Asm
End Sub

Sub Main()
    Dim p As Geometry.Shape
    With p
        .kind = Geometry.SK_RECT
    End With
    Scope
        Dim As Double d = Hypot(3, 4)
        If d > 4 AndAlso _
           d < 6 Then
            Print "five"
        ElseIf d = 0 Then
            Print "none"
        EndIf
    End Scope
    #if 0
        Print "this branch is not compiled": If x Then
    #elseif defined(__FB_LINUX__)
        Print "linux"
    #else
        Print "other"
    #endif
    Do
        Sleep 10
    Loop Until Inkey <> ""
    While(Not Eof(1))
        Line Input #1, s
    Wend
End Sub

Main()
End 0
