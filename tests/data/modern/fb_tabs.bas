'' A small symbol table, laid out with TABs
#include once "crt.bi"
#include once "list.bi"

#define HASH_SIZE 256

#ifdef __FB_DEBUG__
	#define TRACE(msg) print msg
#else
	#define TRACE(msg)
#endif

type Symbol
	name as zstring * 32
	value as integer
	nxt as Symbol ptr
end type

dim shared as Symbol ptr table(0 to HASH_SIZE - 1)

private function hashOf(byref s as string) as uinteger
	dim as uinteger h = 5381
	for i as integer = 0 to len(s) - 1
		h = ((h shl 5) + h) + s[i]
	next
	return h mod HASH_SIZE
end function

function symLookup(byref s as string) as Symbol ptr
	dim as Symbol ptr sym = table(hashOf(s))
	while sym
		if sym->name = s then
			return sym
		end if
		sym = sym->nxt
	wend
	'' not found
	return NULL
end function

sub symAdd(byref s as string, byval v as integer)
	dim as Symbol ptr sym = callocate(sizeof(Symbol))
	sym->name = s
	sym->value = v
	dim as uinteger h = hashOf(s)
	sym->nxt = table(h)
	table(h) = sym
	TRACE("added " & s)
end sub

sub symDump()
	for i as integer = 0 to HASH_SIZE - 1
		dim as Symbol ptr sym = table(i)
		do while sym <> NULL
			select case sym->value
			case is < 0
				print "neg: "; sym->name
			case 0
				'' zero is common
				print "zero: "; sym->name
			case else
				print sym->name, _
				      sym->value
			end select
			sym = sym->nxt
		loop
	next
end sub

function symKind(byval v as integer) as string
	select case as const v
	case 0: return "none"
	case 1 to 9: return "small"
	'' everything else
	case else
		return "large"
	end select
end function

sub main()
	symAdd("one", 1)
	symAdd("two", 2)
	symAdd("minus", -1)
	if symLookup("two") then
		print "found two"
	else
		print "lost two"
	end if
#if defined(__FB_WIN32__)
	print "on windows"
#else
	print "elsewhere"
#endif
	symDump()
end sub

main()
