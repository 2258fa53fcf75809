#include "format/nesting_state.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlo {
namespace {

TEST(NestingStateTest, WhatGoesOnOnTheNextLine) {
  struct Case {
    std::string_view code;
    bool want;
  };
  const Case cases[] = {
      {"PRINT a; _", true}, {"f(a,_", true},  {"x = (_", true},   {"s = s & _", true}, {"_", true},
      {"a =\t_", true},     {"x = max_", false}, {"_TITLE \"x\"", false}, {"x = a__", false}, {"", false},
      {"PRINT \"_", false}, {"y = 1_", false},
  };
  for (const Case& c : cases) EXPECT_EQ(EndsInContinuation(c.code), c.want) << c.code;
}

// A whole line goes on when its code, its comment cut off, does; the
// strings are read as the dialect reads them.
TEST(NestingStateTest, WhichLinesGoOn) {
  struct Case {
    std::string_view line;
    StringRules strings;
    bool want;
  };
  const Case cases[] = {
      {"PRINT a; _", StringRules::Plain, true},
      {"  PRINT a; _   ", StringRules::Plain, true},
      {"f(a, _ ' more", StringRules::Plain, true},
      {"f(a, _ REM more", StringRules::Plain, true},
      {"x = 1: _", StringRules::Plain, true},
      {"x = 1 ' _", StringRules::Plain, false},
      {"PRINT \"a _\"", StringRules::Plain, false},
      {"x = max_", StringRules::Plain, false},
      {"PRINT x", StringRules::Plain, false},
      // A string its line leaves open is code to the end, as the loop reads it.
      {"PRINT \"a _", StringRules::Plain, true},
      // In an escaped string a quote behind a backslash is the string's.
      {"Print !\"a\\\" ' b\" _", StringRules::Escapes, true},
      {"Print !\"a\\\" ' b\" _", StringRules::Plain, false},
  };
  for (const Case& c : cases) EXPECT_EQ(LineEndsInContinuation(c.line, c.strings), c.want) << c.line;
}

// One statement in a fresh state at level 1: its kind, whether it breaks a
// block rule, and the level after it.
struct Taken {
  StatementKind kind;
  bool fault;
  int levelAfter;
};

Taken TakeOne(Dialect dialect, std::string_view code) {
  NestingState state(dialect);
  std::int16_t level = 1;
  const NestingState::Step step = state.Take(code, level);
  return {step.kind, state.TakeFault(), level};
}

TEST(NestingStateTest, KeywordTables) {
  using K = StatementKind;
  struct Case {
    Dialect dialect;
    std::string_view code;
    StatementKind want;
  };
  const Dialect Q = Dialect::Qb64, F = Dialect::Fb;
  const Case cases[] = {
      // Both dialects.
      {Q, "ENDIF", K::Close}, {F, "EndIf", K::Close}, {Q, "Type T As U", K::Plain}, {F, "Type As Long T", K::Plain},
      {F, "Type Shape Extends Object", K::Open}, {Q, "TYPE Rect", K::Open}, {Q, "$IF WIN THEN", K::Open},
      {Q, "$if 64BIT = 1 then", K::Open}, {Q, "$ELSEIF MAC THEN", K::Middle}, {Q, "$ELSE", K::Middle},
      {Q, "$ELSE IF X THEN", K::Middle}, {Q, "$END IF", K::Close}, {Q, "$ENDIF", K::Close}, {Q, "$CONSOLE:ONLY", K::Plain},
      {Q, "$LET X = 1", K::Plain}, {F, "#ifdef __FB_WIN32__", K::Open}, {F, "#  if X > 1", K::Open},
      {F, "#ifndef NULL", K::Open}, {F, "#else", K::Middle}, {F, "#elseif defined(Y)", K::Middle},
      {F, "#elseifdef Y", K::Middle}, {F, "#elseifndef Y", K::Middle}, {F, "#endif", K::Close},
      {F, "#define IFX(a) If a Then", K::Plain}, {F, "#include once \"x.bi\"", K::Plain},
      {Q, "WHILE(NOT EOF(1))", K::Open}, {F, "If(x) Then", K::Open}, {F, "END 1", K::Plain},
      // QB64.
      {Q, "DECLARE LIBRARY", K::Open}, {Q, "DECLARE LIBRARY \"user32\"", K::Open},
      {Q, "DECLARE DYNAMIC LIBRARY \"libc\"", K::Open}, {Q, "DECLARE CUSTOMTYPE LIBRARY", K::Open},
      {Q, "DECLARE STATIC LIBRARY", K::Open}, {Q, "DECLARE SUB Foo ()", K::Plain}, {Q, "SELECT EVERYCASE x", K::Open},
      {Q, "Scope AS LONG", K::Plain}, {Q, "SCOPE", K::Plain}, {Q, "END WITH", K::Plain}, {Q, "Private Sub X", K::Plain},
      {Q, "#macro M", K::Plain},
      // FreeBASIC.
      {F, "Enum Color", K::Open}, {F, "Enum", K::Open}, {F, "Union", K::Open}, {F, "Namespace A.B", K::Open},
      {F, "Scope", K::Open}, {F, "scope As Long", K::Plain}, {F, "With obj", K::Open}, {F, "with As Integer", K::Plain},
      {F, "Property Foo.Bar() As Integer", K::Open}, {F, "Property = 1", K::Plain},
      {F, "Operator Foo.Cast() As String", K::Open}, {F, "Operator + (ByRef a As T, ByRef b As T) As T", K::Open},
      {F, "Operator = (ByRef a As T, ByRef b As T) As Integer", K::Open}, {F, "Operator = (a.x = b.x)", K::Plain},
      {F, "Operator = x", K::Plain}, {F, "Constructor Foo()", K::Open}, {F, "Constructor()", K::Plain},
      {F, "Constructor ()", K::Plain}, {F, "Destructor Foo", K::Open}, {F, "Extern \"C\"", K::Open},
      {F, "Extern \"Windows-MS\" Lib \"x\"", K::Open}, {F, "Extern x As Integer", K::Plain}, {F, "Asm", K::Open},
      {F, "Asm mov eax, 1", K::Plain}, {F, "End Asm", K::Close}, {F, "End While", K::Close}, {F, "End Enum", K::Close},
      {F, "End Union", K::Close}, {F, "End Namespace", K::Close}, {F, "End Scope", K::Close}, {F, "End With", K::Close},
      {F, "End Property", K::Close}, {F, "End Operator", K::Close}, {F, "End Constructor", K::Close},
      {F, "End Destructor", K::Close}, {F, "End Extern", K::Close}, {F, "End Declare", K::Plain},
      {F, "Private Sub Foo()", K::Open}, {F, "Public Function F() As Integer", K::Open}, {F, "Static Sub S", K::Open},
      {F, "Private Static Sub S", K::Open}, {F, "Virtual Property P", K::Open}, {F, "Static x As Integer", K::Plain},
      {F, "Private Const X = 1", K::Plain}, {F, "Function = 1", K::Plain}, {F, "function=1", K::Plain},
      {F, "Sub = 2", K::Plain}, {F, "Function F() As Integer", K::Open}, {F, "#macro M(x)", K::Open},
      {F, "#endmacro", K::Close}, {F, "Declare Sub F()", K::Plain}, {F, "Continue For", K::Plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(DialectName(c.dialect)) + ": " + std::string(c.code));
    const Taken taken = TakeOne(c.dialect, c.code);
    EXPECT_EQ(taken.kind, c.want);
    EXPECT_FALSE(taken.fault);
    const int change = c.want == K::Open ? 1 : c.want == K::Close ? -1 : 0;
    EXPECT_EQ(taken.levelAfter, 1 + change);
  }
}

TEST(NestingStateTest, EndDeclareWithNoLibraryIsAFault) {
  const Taken taken = TakeOne(Dialect::Qb64, "END DECLARE");
  EXPECT_TRUE(taken.fault);
  EXPECT_EQ(taken.levelAfter, 1);
}

TEST(NestingStateTest, NamesOfTheDialects) {
  for (const Dialect d : {Dialect::Qb, Dialect::Qb64, Dialect::Fb}) EXPECT_EQ(DialectNamed(DialectName(d)), d);
  EXPECT_EQ(DialectNamed("FB"), Dialect::Fb);
  EXPECT_EQ(DialectNamed("qb45"), std::nullopt);
  EXPECT_EQ(DialectNamed(""), std::nullopt);
}

}  // namespace
}  // namespace tavlo
