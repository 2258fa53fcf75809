'' fields.bas -- records packed into bits, written for FreeBASIC

'' A colour packed into one ULong, eight bits a channel.
Type Rgba
    blue : 8 As ULong
    green : 8 As ULong
    red : 8 As ULong
    alpha : 8 As ULong
End Type

'' The same bits declared the other way round, several to a line.
Type PackedDate
    As ULong day : 5, month : 4
    As ULong year : 23   ' years since the start of the calendar
End Type

'' Names that would be labels elsewhere: a colon straight after a name.
Type Margins
    Left:1 As Long
    Right:1 As Long
    Top:2 As Long
End Type

'' A union whose members share their bytes, one of them a record with no
'' name, and a record holding a union with no name.
Union Word32
    whole As ULong
    Type
        lo As UShort
        hi As UShort
    End Type
End Union

Type Unit
    id As Integer
    Union
        mask As UInteger
        Type    ' the flags, a bit each
            isFlying : 1 As UInteger
            isArmed : 1 As UInteger
            #ifdef __FB_64BIT__
                spare : 62 As UInteger
            #else
                spare : 30 As UInteger
            #endif
        End Type
    End Union
End Type

Dim c As Rgba
c.red = 255: c.alpha = 128
Dim w As Word32
w.whole = &H12345678
Print Hex(w.hi); ":"; Hex(w.lo)
Dim u As Unit
u.isArmed = 1
Print u.mask
