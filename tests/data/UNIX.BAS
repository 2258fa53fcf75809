If a Then
b = 1 ' set: b
End If
