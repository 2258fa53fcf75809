#include "format/nesting_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/words.h"

namespace tavlo {
namespace {

TEST(NestingStateTest, WhatGoesOnOnTheNextLine) {
  struct Case {
    std::string_view code;
    bool want;
  };
  // The byte before the final "_" decides: in "x = max_" it is "x" and in "x = a__" it is another
  // "_", neither a blank nor a listed mark, so both are names. The tab in "a =\t_" counts as a
  // blank.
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

// Take needs a code that is trimmed and not empty, since ReadLine and ClassView are not run here.
Taken TakeOne(Dialect dialect, std::string_view code) {
  NestingState state(dialect);
  // Starting at 1 leaves room for a Close to take the level to 0 instead of below it.
  std::int16_t level = 1;
  const NestingState::Step step = state.Take(code, level);
  // The fault is read after Take, which may set it; TakeFault also clears it.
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
      {F, "Type", K::Plain},  // only inside a TYPE or UNION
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

// Which levels hold fields, statement by statement: those just inside a
// TYPE or UNION and inside the preprocessor blocks that stand right in one.
TEST(NestingStateTest, FieldBodies) {
  struct Step {
    std::string_view code;
    bool inBody;  // after it, at the level it leaves
  };
  const Step steps[] = {
      {"Type T", true},  {"a As Long", true},   {"Union", true},   {"Type", true},      {"End Type", true},
      {"End Union", true}, {"#ifdef X", true},  {"#else", true},   {"#endif", true},    {"Scope", false},
      {"Type", false},   {"End Scope", true},   {"End Type", false}, {"For i = 1 To 2", false}, {"Next", false},
      {"Type", false},   {"Union U", true},     {"End Union", false}, {"Type T", true},   {"End Sub", false},
      {"x = 1", false},
  };
  NestingState state(Dialect::Fb);
  std::int16_t level = 0;
  for (const Step& step : steps) {
    state.Take(step.code, level);
    EXPECT_EQ(state.InFieldBody(level), step.inBody) << step.code;
  }
  NestingState qb64(Dialect::Qb64);
  level = 0;
  qb64.Take("TYPE T", level);
  EXPECT_FALSE(qb64.InFieldBody(level));
}

// The statements of `line` as the line loop takes them at `level`: cut at
// its colons, each joined to those that bit-field widths cut off after it.
std::vector<std::string> TakenStatements(const NestingState& state, std::string_view line, std::int16_t level) {
  std::vector<StatementParts> table;
  SplitStatementsAtColons(line, table, StringRules::Escapes);
  std::vector<std::string> statements;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::size_t joined = state.JoinBitFields(line, table, i, level);
    statements.emplace_back(table[i].text);
    i += joined;
  }
  return statements;
}

TEST(NestingStateTest, BitFieldColonsJoinTheirStatements) {
  using Texts = std::vector<std::string>;
  struct Case {
    std::string_view line;
    Texts inBody;
  };
  const Case cases[] = {
      {"a : 1 As Long", {"a : 1 As Long"}},
      {"Left:1 As Long", {"Left:1 As Long"}},
      {"As ULong b1 : 1, b2 : 2", {"As ULong b1 : 1, b2 : 2"}},
      {"as ubyte x :3= 1", {"as ubyte x :3= 1"}},
      {"a : 1 ' c: d", {"a : 1 ' c: d"}},
      {"a : 1 As Long : b : 2 As Long", {"a : 1 As Long ", " b : 2 As Long"}},
      {"a As Long : b As Long", {"a As Long ", " b As Long"}},
      {"a :: 1 As Long", {"a ", " 1 As Long"}},
      {"a : 1As Long", {"a ", " 1As Long"}},
      {"a : 1x", {"a ", " 1x"}},
      {"a() : 1 As Long", {"a() ", " 1 As Long"}},
      {"a : b As Long", {"a ", " b As Long"}},
      {": 1 As Long", {" 1 As Long"}},
      {"Dim flag : 1 As ULong", {"Dim flag : 1 As ULong"}},
      {"Dim As UByte a : 4, b : 4", {"Dim As UByte a : 4, b : 4"}},
      {"x As Long : 10", {"x As Long ", " 10"}},
      {"For i = 1 To 3 : 5", {"For i = 1 To 3 ", " 5"}},
      {"a.b : 1", {"a.b ", " 1"}},
      {"x = 2: 1", {"x = 2", " 1"}},
      {"10 flag : 1 As ULong", {"10 flag : 1 As ULong"}},
      {"10x : 1 As ULong", {"10x ", " 1 As ULong"}},
      {"_ : 1", {"_ ", " 1"}},
      {"_a : 1 As Long", {"_a : 1 As Long"}},
  };
  NestingState state(Dialect::Fb);
  std::int16_t level = 0;
  state.Take("Type T", level);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    EXPECT_EQ(TakenStatements(state, c.line, level), c.inBody);
    // At any other level the colons part statements as everywhere.
    Texts cut;
    std::vector<StatementParts> table;
    SplitStatementsAtColons(c.line, table, StringRules::Escapes);
    for (const StatementParts& parts : table) cut.emplace_back(parts.text);
    EXPECT_EQ(TakenStatements(state, c.line, 0), cut);
    EXPECT_EQ(TakenStatements(state, c.line, 2), cut);
  }
}

// The QB64 counterpart of the "End Declare" row above, which FreeBASIC takes as Plain without a
// fault. Here the flag is set, and the level stays at 1 because no block was there to close.
TEST(NestingStateTest, EndDeclareWithNoLibraryIsAFault) {
  const Taken taken = TakeOne(Dialect::Qb64, "END DECLARE");
  EXPECT_TRUE(taken.fault);
  EXPECT_EQ(taken.levelAfter, 1);
}

// What each directive of a module's statements did to its branches:
// "O1" opens block 1, "D1" divides it, "C1" closes it; "n" after a branch
// of no code, "u" at a close when the branches of code ended apart; "."
// for any other statement.
TEST(NestingStateTest, TellsWhatEachDirectiveDidToItsBranches) {
  struct Case {
    Dialect dialect;
    std::vector<std::string_view> codes;
    std::string want;
  };
  const Dialect Q = Dialect::Qb64, F = Dialect::Fb;
  const Case cases[] = {
      {F, {"Do", "#if A", "Loop Until x", "#else", "Loop Until y", "#endif"}, ". O1 . D1 . C1"},
      {Q, {"$IF A THEN", "x = 1", "$ELSEIF B THEN", "FOR i = 1 TO 2", "$ELSE", "$END IF"}, "O1 . D1 . D1 C1u"},
      {F, {"#ifdef A", "#ifndef B", "#endif", "#else", "#if C", "#endif", "#endif"}, "O1 O2 C2 D1 O3 C3 C1"},
      {F, {"#if 0", "#if X", "#endif", "Next", "#else", "Do", "#endif"}, "O1 . . . D1n . C1"},
      {F, {"#if 0", "#endif", "#macro M()", "#ifdef A", "Next", "#endif", "#endmacro"}, "O1 C1n . O2 . C2 ."},
      {F, {"x = 1", "#else", "#endif"}, ". . ."},  // none open: no branches to divide or close
  };
  for (const Case& c : cases) {
    std::string got;
    NestingState state(c.dialect);
    std::int16_t level = 0;
    for (const std::string_view code : c.codes) {
      const BranchMove move = state.Take(code, level).branches;
      if (!got.empty()) got += ' ';
      switch (move.kind) {
        case BranchMove::Kind::None: got += '.'; continue;
        case BranchMove::Kind::Opens: got += 'O'; break;
        case BranchMove::Kind::Divides: got += 'D'; break;
        case BranchMove::Kind::Closes: got += 'C'; break;
      }
      got += std::to_string(move.block);
      if (move.endsNoCode) got += 'n';
      if (move.uneven) got += 'u';
    }
    EXPECT_EQ(got, c.want) << c.codes.front();
  }
}

TEST(NestingStateTest, NamesOfTheDialects) {
  for (const Dialect d : {Dialect::Qb, Dialect::Qb64, Dialect::Fb}) EXPECT_EQ(DialectNamed(DialectName(d)), d);
  // Upper case is accepted too, while an unknown or empty name gives nullopt instead of a default
  // dialect.
  EXPECT_EQ(DialectNamed("FB"), Dialect::Fb);
  EXPECT_EQ(DialectNamed("qb45"), std::nullopt);
  EXPECT_EQ(DialectNamed(""), std::nullopt);
}

// ClassView gives the code itself when no mask byte is in it, else a view
// of the state's own copy with the mask read as blanks, good until the
// next call: a caller that keeps the view past it reads the next code.
TEST(NestingStateTest, AClassViewOfAMaskedCodeLastsUntilTheNextCall) {
  NestingState state(Dialect::Fb);
  const NestingState::LineReading reading = state.ReadLine("x = 1 /' c '/ + 2");
  ASSERT_TRUE(state.blockComments().Holds(reading.text));
  const std::string line(reading.text);
  const std::size_t plus = line.find('+');
  ASSERT_NE(plus, std::string::npos);
  const std::string_view plain = "y = 3";
  EXPECT_EQ(state.ClassView(plain).data(), plain.data());  // no mask byte: the caller's own bytes
  const std::string_view first = state.ClassView(line);
  EXPECT_NE(first.data(), line.data());
  EXPECT_FALSE(state.blockComments().Holds(first));
  const std::string firstSeen(first);
  const std::string other = "z" + line.substr(1);
  state.ClassView(other);
  EXPECT_NE(std::string(first), firstSeen);  // the first view now shows the second code
}

}  // namespace
}  // namespace tavlo
