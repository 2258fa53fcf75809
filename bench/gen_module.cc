// Writes BASIC modules for the benchmark, the same bytes for the same seed on
// every machine (its own generator, no library randomness).
//
//   gen_module structured SEED BYTES FILE     SUBs, FUNCTIONs, blocks, labels,
//                                             comments and line-numbered parts,
//                                             at least BYTES bytes, CR LF ends
//   gen_module packed SEED LINES COUNT FILE   LINES lines of COUNT one-byte
//                                             statements joined by colons
//   gen_module single SEED LINES COUNT FILE   the same statements, one per line
//   gen_module rough SEED BYTES FILE          lines of random pieces: keywords of
//                                             every dialect, strings, comments,
//                                             colons, line numbers, markers,
//                                             CR, LF, NUL, Ctrl-Z and TAB, in any
//                                             order, blocks open or not
//   gen_module tree SEED COUNT DIR            COUNT structured modules of 2 to
//                                             about 64 KiB (most near 10 KiB) in
//                                             subdirectories of DIR, 40 to each
//
// In the structured modules every block that opens also closes, so a run
// sounds no alarm; the rough ones are for comparing two builds byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <string_view>

namespace {

// The state is a counter that moves by a fixed odd step, and the output is that counter mixed by
// shifts and multiplications (SplitMix64). A draw depends only on the seed and on how many draws
// came before it, so adding, removing or reordering a draw changes everything generated after it.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. n must be at least 1, since it is the divisor.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  // Below(100) gives 0 to 99, so Chance(30) holds for 0 to 29. One draw is used whatever the
  // answer.
  bool Chance(int percent) { return Below(100) < percent; }
  // N comes from the array itself, so a longer or shorter list changes the remainder and with it
  // the choices made for a given seed.
  template <std::size_t N>
  std::string_view Pick(const std::string_view (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }

 private:
  std::uint64_t state_;
};

constexpr std::string_view kNames[] = {"count", "total", "price", "qty",  "row",   "col",  "idx",
                                       "slot",  "level", "score", "limit", "width", "depth", "sum"};
// The empty entry leaves a name without a type mark.
constexpr std::string_view kMarks[] = {"%", "", "#", "!", "&"};
constexpr std::string_view kWords[] = {"stock", "order", "item",  "page",   "file", "error",
                                       "total", "menu",  "price", "record", "line", "screen"};
constexpr std::string_view kOps[] = {" + ", " - ", " * ", " \\ ", " MOD "};
constexpr std::string_view kRelations[] = {" > ", " < ", " = ", " <> ", " >= ", " <= "};

class Module {
 public:
  explicit Module(std::uint64_t seed) : random_(seed) {}
  const std::string& text() const { return text_; }

  // Meant to come before the first Unit: unit_ is still 0 then, and the title line shows that
  // number. These lines count towards the size the callers wait for.
  void Header() {
    Line("' Generated module " + std::to_string(unit_) + ": stock, orders and reports");
    Line("REM $DYNAMIC");
    Line("DEFINT A-Z");
    Line("CONST MAXITEMS = 500, TITLE = \"Stock: main list\"");
    Line("DECLARE SUB Report (n AS INTEGER, title AS STRING)");
    Line("DECLARE FUNCTION Lookup% (code AS STRING)");
    Line("TYPE ItemRec");
    Line("\tCode AS STRING * 8");
    Line("\tQty AS INTEGER          ' units on hand");
    Line("END TYPE");
    Line("DIM SHARED items(1 TO MAXITEMS) AS ItemRec");
    Line("");
  }

  // One SUB, FUNCTION, numbered section or labelled main-level part.
  void Unit() {
    // Raised before anything is written, because the unit's name and labels are built from it: the
    // third unit may be Task3 with Retry3, Value3% or Main3, and no two units of a module share
    // such a name.
    ++unit_;
    // Of ten values, 0 to 4 give a SUB, 5 and 6 a FUNCTION, 7 and 8 a numbered section, and 9 a
    // main-level part.
    const int choice = random_.Below(10);
    if (choice < 5) {
      Sub();
    } else if (choice < 7) {
      Function();
    } else if (choice < 9) {
      Numbered();
    } else {
      MainPart();
    }
    Line("");
  }

  // Lines of pieces drawn at random, awkward bytes included, until `bytes`.
  void RoughLines(std::size_t bytes) {
    // The NUL piece needs its length given: built from the literal alone, a string_view would stop
    // at the NUL and be empty.
    static constexpr std::string_view kPieces[] = {
        "FOR i = 1 TO 3", "NEXT", "NEXT i, j", "DO", "DO:", "LOOP", "LOOP UNTIL x", "WHILE x", "WHILE(x)", "WEND",
        "IF x THEN", "IF x THEN y = 1", "If(x) Then", "ELSE", "ELSEIF x THEN", "END IF", "ENDIF", "END", "END 1",
        "SELECT CASE x", "CASE 1", "CASE ELSE", "END SELECT", "SUB Foo", "END SUB", "FUNCTION F%", "END FUNCTION",
        "DEF FNA(X)", "DEF FNB(X) = X", "DEF SEG", "END DEF", "TYPE T", "TYPE T AS U", "END TYPE", "Private Sub S",
        "Function = 1", "WITH p", "END WITH", "ENUM E", "END ENUM", "NAMESPACE N", "END NAMESPACE", "SCOPE",
        "END SCOPE", "ASM", "END ASM", "#IF X", "#ELSE", "#ENDIF", "$IF X THEN", "$END IF", "#MACRO M", "#ENDMACRO",
        "DECLARE LIBRARY", "END DECLARE", "/' block", "'/", "_", " _", "x = 1", "PRINT \"a:b\"", "PRINT \"it's\"",
        "\"", "'", "' note:", "REM", "REM x: y", "rem", "10", "00200", "0", "10REM", "9007199254740993",
        "99999999999999999999", "THEN", "Again:", "Label :", "$DYNAMIC", "$INCLUDE: 'x'", ":", "::", " ", "\t",
        "'<<<<<<<<<<<<<<<<<<<<<< Nesting error detected!", "' tavlo: off", "' tavlo: on", "x$ = \"\"", "END$",
        "\r", "\n", "\r\n", "\n\r", std::string_view("\0", 1), "\x1a", "\x80\xff"};
    // The size is tested only between lines, so the text ends at or just past `bytes`, by less
    // than one line.
    while (text_.size() < bytes) {
      std::string line;
      for (int n = 1 + random_.Below(4); n > 0; --n) {
        line += random_.Pick(kPieces);
        // A separator follows the last piece too, so a rough line ends in a colon and blank or in
        // a blank, before its line end if it has one.
        line += random_.Chance(60) ? ": " : " ";
      }
      // Now and then no line end, so that lines run into one another.
      if (random_.Chance(95)) line += random_.Chance(80) ? "\r\n" : "\n";
      // Appended directly and not through Line, which would add a CR LF of its own to the ending
      // chosen above.
      text_ += line;
    }
  }

  // Both layouts make the same draws in the same order, so equal seeds and counts give the same
  // statements. With 2 lines of 3, the packed form has 2 lines such as "?:K:?" and the other form
  // has 6 lines.
  void PackedLines(int lines, int count, bool onePerLine) {
    // "?" is PRINT; a lone letter calls a SUB of that name. A packed line
    // starts with "?" so that no statement of it reads as a label.
    for (int l = 0; l < lines; ++l) {
      std::string line;
      for (int s = 0; s < count; ++s) {
        // The first statement takes no draw, as the test stops at s == 0. Each later one draws
        // once for the 25 percent chance of "?", and once more for a letter when that fails.
        const char c = s == 0 || random_.Chance(25) ? '?' : static_cast<char>('A' + random_.Below(26));
        if (onePerLine) {
          Line(std::string(1, c));
        } else {
          // The colon goes before each statement but the first, so none trails at the end of the
          // line.
          if (s > 0) line += ':';
          line += c;
        }
      }
      if (!onePerLine) Line(line);
    }
  }

 private:
  void Line(std::string_view line) {
    text_ += line;
    text_ += "\r\n";
  }

  // Source lines come indented as people leave them: not at all, with TABs,
  // or with a few spaces.
  std::string Lead(int depth) {
    // Values 2 and 3 share the default, so half of the leads are spaces, a quarter TABs and a
    // quarter empty.
    switch (random_.Below(4)) {
      case 0: return "";
      case 1: return std::string(static_cast<std::size_t>(depth), '\t');
      // At depth 2 this is 4 or 5 spaces; the odd one keeps the indentation uneven. depth must not
      // be negative, as the cast would turn it into a huge length.
      default: return std::string(static_cast<std::size_t>(depth * 2 + random_.Below(2)), ' ');
    }
  }

  // A base word, a digit in 30 percent of cases, and a type mark that may be empty: "row7%",
  // "price" or "qty#".
  std::string Name() {
    return std::string(random_.Pick(kNames)) + (random_.Chance(30) ? std::to_string(random_.Below(10)) : "") +
           std::string(random_.Pick(kMarks));
  }
  std::string Number() { return std::to_string(random_.Below(1000)); }
  std::string Operand() { return random_.Chance(50) ? Name() : Number(); }
  std::string Expression() {
    std::string e = Operand();
    // The count is drawn once, before the loop, and adds 0 to 2 operators, so an expression has
    // one to three operands, as in "qty% + 12 MOD row".
    for (int n = random_.Below(3); n > 0; --n) e += std::string(random_.Pick(kOps)) + Operand();
    return e;
  }
  std::string Condition() { return Name() + std::string(random_.Pick(kRelations)) + Operand(); }
  std::string Words() {
    std::string w(random_.Pick(kWords));
    for (int n = random_.Below(4); n > 0; --n) w += " " + std::string(random_.Pick(kWords));
    return w;
  }

  // One simple statement, as it may stand among others on a line.
  std::string Simple() {
    // Three of the nine values give an assignment; the other six have one form each.
    switch (random_.Below(9)) {
      case 0:
      case 1:
      case 2: return Name() + " = " + Expression();
      case 3: return "PRINT \"" + Words() + ": \"; " + Name();
      case 4: return "PRINT USING \"##,###.##: \"; " + Name();
      // The apostrophe and the colon stand inside the string, where they neither start a comment
      // nor separate statements. The PRINT forms above hold colons in strings in the same way.
      case 5: return "CALL Report(" + Name() + ", \"" + Words() + " it's: done\")";
      case 6: return "LOCATE " + std::to_string(1 + random_.Below(24)) + ", " + std::to_string(1 + random_.Below(80));
      case 7: return "x$ = MID$(a$, " + Operand() + ", 1)";
      default: return "items(" + Name() + ").Qty = " + Expression();
    }
  }

  void Statements(int depth) {
    const std::string lead = Lead(depth);
    // Values 5 to 11 all reach the default, so 7 of 12 lines are a single plain statement.
    switch (random_.Below(12)) {
      case 0: Line(lead + "' " + Words()); break;
      case 1: Line(lead + "REM " + Words()); break;
      case 2: Line(lead + Simple() + std::string(static_cast<std::size_t>(1 + random_.Below(6)), ' ') + "' " + Words()); break;
      case 3: Line(lead + Simple() + ": " + Simple() + ": " + Simple()); break;
      // A statement follows THEN on the same line, which makes this the one-line IF: it opens no
      // block and needs no END IF.
      case 4: Line(lead + "IF " + Condition() + " THEN " + Simple() + ": " + Simple() + " ELSE " + Simple()); break;
      case 5: Line(lead + Simple() + " REM " + Words() + ": see below"); break;
      default: Line(lead + Simple()); break;
    }
  }

  // Writes `count` items, each a statement line or a whole block. Body and Block call each other,
  // with depth serving both as nesting level and as indentation.
  void Body(int depth, int count) {
    for (int k = 0; k < count; ++k) {
      // This limit ends the recursion. A block opens at depth 4 at the deepest, and its body at
      // depth 5 holds statements only. Without it, nesting would be bounded by chance alone.
      if (depth < 5 && random_.Chance(22)) {
        Block(depth);
      } else {
        Statements(depth);
      }
    }
  }

  // Each case writes its opening line, its body and its closing line before it returns, which is
  // what keeps blocks balanced. A new case must do the same.
  void Block(int depth) {
    const std::string lead = Lead(depth);
    // Drawn for every kind of block, although only the FOR and SELECT CASE forms use it. Moving it
    // into those cases would change the output for existing seeds.
    const std::string v = Name();
    switch (random_.Below(7)) {
      case 0:
        Line(lead + "FOR " + v + " = 1 TO " + Operand() + (random_.Chance(30) ? " STEP 2" : ""));
        Body(depth + 1, 1 + random_.Below(5));
        // The closing line draws a lead of its own, so it often does not line up with the opening
        // one. The variable has to be the same v as in the FOR.
        Line(Lead(depth) + "NEXT " + v);
        break;
      case 1:
        Line(lead + (random_.Chance(50) ? "DO WHILE " : "DO UNTIL ") + Condition());
        Body(depth + 1, 1 + random_.Below(5));
        Line(Lead(depth) + "LOOP");
        break;
      case 2:
        Line(lead + "DO");
        Body(depth + 1, 1 + random_.Below(4));
        Line(Lead(depth) + "LOOP UNTIL " + Condition());
        break;
      case 3:
        Line(lead + "WHILE " + Condition());
        Body(depth + 1, 1 + random_.Below(4));
        Line(Lead(depth) + "WEND");
        break;
      case 4:
        // Nothing follows THEN, so this is the block form, which the END IF below closes.
        Line(lead + "IF " + Condition() + " THEN");
        Body(depth + 1, 1 + random_.Below(4));
        if (random_.Chance(40)) {
          Line(Lead(depth) + "ELSEIF " + Condition() + " THEN");
          Body(depth + 1, 1 + random_.Below(3));
        }
        // Drawn independently of the ELSEIF above, so an IF may have either part, both or neither.
        if (random_.Chance(50)) {
          Line(Lead(depth) + "ELSE");
          Body(depth + 1, 1 + random_.Below(3));
        }
        Line(Lead(depth) + (random_.Chance(80) ? "END IF" : "end if"));
        break;
      case 5: {
        Line(lead + "SELECT CASE " + v);
        // Kept in a constant so that the loop bound is drawn once and not again on each pass.
        const int cases = 1 + random_.Below(4);
        for (int c = 0; c < cases; ++c) {
          // A case is a single value or a range of six: for c = 2, "CASE 2" or "CASE 2 TO 7".
          Line(Lead(depth) + "CASE " + std::to_string(c) + (random_.Chance(30) ? " TO " + std::to_string(c + 5) : ""));
          Body(depth + 1, 1 + random_.Below(3));
        }
        Line(Lead(depth) + "CASE ELSE: " + Simple());
        Line(Lead(depth) + "END SELECT");
        break;
      }
      default:
        // The loop opens and closes on one line, so it has no body and does not go deeper.
        Line(lead + "FOR " + v + " = 0 TO 9: " + Simple() + ": NEXT " + v + "   ' packed loop");
        break;
    }
  }

  void Sub() {
    const std::string name = "Task" + std::to_string(unit_);
    Line("' " + name + ": " + Words());
    Line("SUB " + name + " (n AS INTEGER, title AS STRING) STATIC");
    // Gives 4 to 15 items at depth 1, one level inside the SUB.
    Body(1, 4 + random_.Below(12));
    if (random_.Chance(30)) {
      // The label shares its line with a statement, and the next line jumps back to it. The unit
      // number keeps the label unique in the module.
      Line("Retry" + std::to_string(unit_) + ": " + Simple());
      Line("\tIF " + Condition() + " THEN GOTO Retry" + std::to_string(unit_));
    }
    Line("END SUB");
  }

  void Function() {
    const std::string name = "Value" + std::to_string(unit_) + "%";
    Line("FUNCTION " + name + " (code AS STRING)");
    Body(1, 3 + random_.Below(10));
    // Assigning to the function's own name sets its result in BASIC, so the name must match the
    // heading, "%" included.
    Line("  " + name + " = " + Expression());
    Line("END FUNCTION");
  }

  void Numbered() {
    // Old-style code: numbered lines, GOSUB and GOTO, a subroutine at the end.
    const int base = 100 * (1 + random_.Below(90));
    int n = base;
    const int lines = 3 + random_.Below(8);
    for (int k = 0; k < lines; ++k) {
      n += 10;
      switch (random_.Below(6)) {
        case 0: Line(std::to_string(n) + " REM " + Words()); break;
        case 1: Line(std::to_string(n) + " FOR I = 1 TO " + Number() + ": " + Simple() + ": NEXT I"); break;
        case 2: Line(std::to_string(n) + " IF " + Condition() + " THEN " + std::to_string(n + 20)); break;
        case 3: Line(std::to_string(n) + " GOSUB " + std::to_string(base + 900)); break;
        default: Line(std::to_string(n) + " " + Simple()); break;
      }
    }
    Line(std::to_string(base + 900) + " PRINT \"sub: at " + std::to_string(base + 900) + "\" ' the subroutine");
    Line(std::to_string(base + 910) + " RETURN");
  }

  void MainPart() {
    Line("Main" + std::to_string(unit_) + ":");
    Line("   ' " + Words());
    // Depth 0, as no SUB encloses this part; blocks can therefore nest one level deeper here than
    // in a SUB.
    Body(0, 2 + random_.Below(6));
    Line("GOTO Main" + std::to_string(unit_));
  }

  Random random_;
  // Only ever appended to, so its size tells the callers when to stop.
  std::string text_;
  int unit_ = 0;
};

// Reads the leading decimal number and ignores what follows; text without one gives 0.
long ArgumentNumber(const char* text) { return std::strtol(text, nullptr, 10); }

bool WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode, so that the CR LF pairs and the rough bytes reach the disk unchanged.
  std::FILE* out = std::fopen(path.c_str(), "wb");
  const bool ok = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose stands before ok so that an opened file is closed even after a short write. Its result
  // counts too, because buffered bytes may fail to be written only then.
  return (out == nullptr || std::fclose(out) == 0) && ok;
}

// Modules of the sizes a project has: many small and middling, a few large.
int Tree(std::uint64_t seed, long count, const std::string& dir) {
  // The sizes have a generator apart from the modules' own, so what a module draws does not affect
  // the size of the next.
  Random sizes(seed);
  for (long i = 0; i < count; ++i) {
    const std::string sub = dir + "/d" + std::to_string(i / 40);
    // Runs at the first module of each group, so module 85 goes to d2, made at module 80. The
    // result is not looked at: an existing directory will do, and a missing one shows when the
    // file cannot be opened. Only one level is made, so dir must exist.
    if (i % 40 == 0) mkdir(sub.c_str(), 0755);
    const int roll = sizes.Below(100);
    // The ranges meet without overlap: 2048 to 14335 bytes for 60 percent, 14336 to 34815 for 35
    // percent, and 34816 to 65535 for the rest. They are lower limits, since a module ends with a
    // whole unit.
    const std::size_t bytes = roll < 60 ? 2048 + static_cast<std::size_t>(sizes.Below(12 * 1024))
                              : roll < 95 ? 14 * 1024 + static_cast<std::size_t>(sizes.Below(20 * 1024))
                                          : 34 * 1024 + static_cast<std::size_t>(sizes.Below(30 * 1024));
    // Gives each module its own seed: with seed 7, module 0 gets 700021 and module 1 gets 700022.
    // The wide factor keeps neighbouring tree seeds from sharing modules until a tree has more
    // than 100003 of them.
    Module module(seed * 100003 + static_cast<std::uint64_t>(i));
    module.Header();
    while (module.text().size() < bytes) module.Unit();
    const std::string path = sub + "/M" + std::to_string(i) + ".BAS";
    if (!WriteFile(path, module.text())) {
      std::fprintf(stderr, "gen_module: cannot write %s\n", path.c_str());
      // Stops at the first failure; the modules already written stay.
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "tree" && argc == 5) {
    return Tree(static_cast<std::uint64_t>(ArgumentNumber(argv[2])), ArgumentNumber(argv[3]), argv[4]);
  }
  // Covers the rough mode too, as both take SEED, BYTES and FILE. argc counts the program name and
  // the mode as well.
  const bool structured = (mode == "structured" || mode == "rough") && argc == 5;
  const bool lines = (mode == "packed" || mode == "single") && argc == 6;
  if (!structured && !lines) {
    std::fprintf(stderr,
                 "usage: gen_module structured|rough SEED BYTES FILE\n"
                 "       gen_module packed|single SEED LINES COUNT FILE\n"
                 "       gen_module tree SEED COUNT DIR\n");
    // 2 means wrong arguments, 1 a file that could not be written.
    return 2;
  }
  Module module(static_cast<std::uint64_t>(ArgumentNumber(argv[2])));
  if (structured) {
    const auto bytes = static_cast<std::size_t>(ArgumentNumber(argv[3]));
    if (mode == "rough") {
      module.RoughLines(bytes);
    } else {
      module.Header();
      while (module.text().size() < bytes) module.Unit();
    }
  } else {
    module.PackedLines(static_cast<int>(ArgumentNumber(argv[3])), static_cast<int>(ArgumentNumber(argv[4])),
                       mode == "single");
  }
  // FILE is the last argument in both shapes of the command, five or six entries long.
  const char* path = argv[argc - 1];
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr || std::fwrite(module.text().data(), 1, module.text().size(), out) != module.text().size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "gen_module: cannot write %s\n", path);
    return 1;
  }
  return 0;
}
