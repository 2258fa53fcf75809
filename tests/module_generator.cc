#include "module_generator.h"

#include "random.h"

#include <iterator>
#include <string_view>
#include <vector>

#include "engine/line_loop.h"
#include "text/number_text.h"

namespace tavlo::testing_support {
namespace {

// Code that is an ordinary statement of more than one word.
constexpr std::string_view kPlain[] = {
    "x = x + 1",
    "PRINT \"Total: \"; total",
    "PRINT \"Don't: stop, REM is text here\"",
    "CALL Report(a, b)",
    "GOSUB 500",
    "total = total + price(i)",
    "REMAINDER = n MOD 3",
    "PREMIUM = REMAINDER * 2",
    "DEF SEG = &HB800",
    "DEF FNTwice (v) = v * 2",
    "DECLARE SUB Report (a, b)",
    "EXIT FOR",
    "a$ = \"it's\" + \"a: 'b'\"",
    "PRINT a;\tb",
    "E1 = 5",
    "D2=D1+1",
    "OPEN \"DATA.TXT\" FOR INPUT AS #1",
    "LINE INPUT \"Name: \"; n$",
    "print \"lower: case\"",
    "Locate 1, 1",
};
// Statements of one word; each one that the label rule knows as a statement.
constexpr std::string_view kLone[] = {"CLS", "BEEP", "RETURN", "END", "STOP", "cls", "Randomize"};
// Single-line IFs: THEN keeps every colon after it in the statement.
constexpr std::string_view kSingleIf[] = {
    "IF x > 1 THEN y = 2: z = 3",
    "IF done THEN EXIT DO",
    "IF a THEN 100",
    "if k then k = 0: PRINT \"k: 0\"",
};
constexpr std::string_view kComments[] = {
    "' note: it's done",     "' \"quoted\": REM too", "REM plain remark: x", "rem lower case: 'a'",
    "' Main loop:",          "'",                     "REM",                 "' x = 1: y = 2",
    "REM it's \"half",
};
constexpr std::string_view kLabels[] = {"Start", "Again", "Retry2", "Done.1", "Handler", "Top"};

struct BlockShape {
  std::vector<std::string_view> opens;
  std::vector<std::string_view> middles = {};  // empty: the block has no middle part
  std::vector<std::string_view> closes = {};
  std::vector<std::string_view> fields = {};   // a TYPE's field lines, a library's prototypes; empty: a body
  bool ownLines = false;                  // its statements end their lines, and have no comment
  const BlockShape* inner = nullptr;      // a block of fields that may stand among its fields
};

const BlockShape kBlocks[] = {
    {{"FOR i = 1 TO 10", "for j = 0 to n step 2", "For k = 1 To 3"}, {}, {"NEXT", "NEXT i", "next j", "Next"}},
    {{"DO", "DO WHILE x < 10", "do until eof(1)"}, {}, {"LOOP", "LOOP UNTIL x > 3", "loop while a", "Loop"}},
    {{"WHILE x < 3", "while not done"}, {}, {"WEND", "wend"}},
    {{"IF x > 1 THEN", "if a$ = \"y: n\" then", "If ok Then"},
     {"ELSEIF x = 2 THEN", "elseif b then", "ELSE", "Else"},
     {"END IF", "end if", "End If"}},
    {{"SELECT CASE x", "select case k$"},
     {"CASE 1", "CASE 2 TO 5", "CASE \"a:b\"", "CASE ELSE", "case is > 3"},
     {"END SELECT", "end select"}},
    {{"SUB Report (a, b)", "SUB Init STATIC", "sub Draw"}, {}, {"END SUB", "end sub"}},
    {{"FUNCTION Total% (n)", "function Max (a, b)"}, {}, {"END FUNCTION", "End Function"}},
    {{"DEF FNMax (a, b)", "def fnMin(a, b)"}, {}, {"END DEF"}},
    {{"TYPE Item", "type Rec"}, {}, {"END TYPE", "end type"}, {"code AS INTEGER", "title AS STRING * 20", "price AS SINGLE"}},
};

// The blocks each dialect adds.
const BlockShape kQb64Blocks[] = {
    {{"$IF WIN THEN", "$if BITS = 64 then"}, {"$ELSE", "$ELSEIF MAC THEN"}, {"$END IF", "$ENDIF"}, {}, true},
    {{"DECLARE LIBRARY", "DECLARE DYNAMIC LIBRARY \"libc\""}, {}, {"END DECLARE"},
     {"SUB glClear (BYVAL m AS LONG)", "FUNCTION getpid& ()", "sub Wait"}},
    {{"SELECT EVERYCASE x"}, {"CASE 1", "CASE IS > 2"}, {"END SELECT"}},
    {{"IF a THEN", "If(x) Then"}, {"ELSE"}, {"ENDIF", "EndIf"}},
    {{"TYPE Sprite"}, {}, {"END TYPE"}, {"Scope AS LONG", "x AS SINGLE"}},
};
// FreeBASIC's TYPE holding bit fields, whose colons part no statements,
// and a UNION and a TYPE with no name inside it.
const BlockShape kFbAnonymousType = {
    {"Type", "type"}, {}, {"End Type"}, {"lo : 16 As ULong", "As UShort hi", "As ULong x : 3, y : 5"}};
const BlockShape kFbAnonymousUnion = {
    {"Union"}, {}, {"End Union"}, {"a As Long", "b : 3 As ULong"}, false, &kFbAnonymousType};
const BlockShape kFbBlocks[] = {
    {{"Type Flags", "Type Bits Field = 1"}, {}, {"End Type", "end type"},
     {"flag : 1 As ULong", "As UByte lo : 4, hi : 4", "Left:1 As Long", "kind As Long"}, false, &kFbAnonymousUnion},
    {{"Scope"}, {}, {"End Scope"}},
    {{"With obj", "with p"}, {}, {"End With"}},
    {{"Namespace Geo"}, {}, {"End Namespace"}},
    {{"Private Sub Draw()", "Static Sub Spin", "Public Sub Run"}, {}, {"End Sub"}},
    {{"Private Function F() As Integer"}, {}, {"End Function"}},
    {{"Constructor Foo()"}, {}, {"End Constructor"}},
    {{"Property Foo.Bar() As Integer"}, {}, {"End Property"}},
    {{"Operator Foo.Cast() As String", "Operator = (ByRef a As T, ByRef b As T) As Integer"}, {}, {"End Operator"}},
    {{"Enum Color"}, {}, {"End Enum"}, {"Red", "Green = 2"}},
    {{"Union"}, {}, {"End Union"}, {"a As Integer", "scope As Long"}},
    {{"Extern \"C\""}, {}, {"End Extern"}, {"Declare Function puts(ByVal s As ZString Ptr) As Long"}},
    {{"Asm"}, {}, {"End Asm"}, {"mov eax, 1", "xor ebx, ebx", "push ecx"}, true},
    {{"#ifdef __FB_WIN32__", "#if X > 1"}, {"#else", "#elseifdef Y"}, {"#endif"}, {}, true},
    // A macro body may hold half a block, so a block line gone from it
    // could not be flagged; its body here is plain statements.
    {{"#macro M(x)"}, {}, {"#endmacro"}, {"x = x + 1", "Print \"m: n\""}, true},
    {{"If a Then"}, {"Else"}, {"EndIf"}},
};

enum class Role { Statement, LoneComment, Blank, NumberOnly };

// One statement of the module, as its parts are known.
struct Item {
  Role role = Role::Statement;
  std::string code;     // trimmed code part
  std::string comment;  // trimmed comment part
  StatementKind kind = StatementKind::Plain;
  int closes = 1;             // blocks a Close ends (NEXT j, i ends two)
  bool endsLine = false;      // a comment or a single-line IF runs to the end of the line
  bool mayTakeColon = false;  // the line may end in a colon after it
  std::string blanks;         // a blank line's bytes
  long number = 0;            // a line number standing alone
};

class Builder {
 public:
  Builder(Random& random, std::size_t budget, Dialect dialect) : r_(random), budget_(budget), dialect_(dialect) {}

  std::vector<Item> Build(ModuleEnd end) {
    while (budget_ > 0) Body(0, true);
    if (end != ModuleEnd::Closed) {
      const std::size_t open = 1 + r_.Below(3);
      for (std::size_t i = 0; i < open; ++i) {
        items_.push_back(Open(kBlocks[r_.Below(std::size(kBlocks) - 1)]));  // no TYPE
        if (r_.Chance(50)) items_.push_back(Plain());
      }
    }
    return std::move(items_);
  }

 private:
  void Body(int depth, bool topLevel) {
    const std::size_t count = 1 + r_.Below(4);
    for (std::size_t n = 0; n < count && budget_ > 0; ++n) {
      const std::size_t pick = r_.Below(100);
      if (pick < 28 && depth < 7) {
        Block(depth);
      } else if (pick < 70) {
        items_.push_back(Plain());
      } else if (pick < 78) {
        items_.push_back(LoneComment());
      } else if (pick < 85) {
        Item label;
        label.code = std::string(r_.Pick(kLabels)) + ":";
        label.kind = StatementKind::Label;
        items_.push_back(label);
        --budget_;
      } else if (pick < 91) {
        Item blank;
        blank.role = Role::Blank;
        constexpr std::string_view kBlankLines[] = {"", "", "   ", "\t", " \t "};
        blank.blanks = r_.Pick(kBlankLines);
        items_.push_back(blank);
        --budget_;
      } else if (pick < 95) {
        Item number;
        number.role = Role::NumberOnly;
        number.number = NextLineNumber();
        items_.push_back(number);
        --budget_;
      } else if (topLevel && depth == 0) {
        // A block end with no block open: flagged, and the level starts again at 0.
        constexpr std::string_view kStray[] = {"WEND", "NEXT", "END IF", "LOOP"};
        items_.push_back(Close(kStray[r_.Below(std::size(kStray))]));
      } else {
        items_.push_back(Plain());
      }
    }
  }

  const BlockShape& PickShape() {
    if (dialect_ == Dialect::Qb64 && r_.Chance(30)) return kQb64Blocks[r_.Below(std::size(kQb64Blocks))];
    if (dialect_ == Dialect::Fb && r_.Chance(40)) return kFbBlocks[r_.Below(std::size(kFbBlocks))];
    return kBlocks[r_.Below(std::size(kBlocks))];
  }

  void Block(int depth) { Block(depth, PickShape()); }

  void Block(int depth, const BlockShape& shape) {
    items_.push_back(Open(shape));
    if (!shape.fields.empty()) {
      const std::size_t count = 1 + r_.Below(3);
      for (std::size_t i = 0; i < count; ++i) {
        if (shape.inner != nullptr && depth < 7 && r_.Chance(25)) {
          Block(depth + 1, *shape.inner);
          continue;
        }
        Item field = Statement(std::string(shape.fields[r_.Below(shape.fields.size())]));
        // A word alone before a colon would be a label.
        field.endsLine = field.endsLine || shape.ownLines || field.code.find(' ') == std::string::npos;
        items_.push_back(field);
      }
    } else {
      Body(depth + 1, false);
    }
    if (!shape.middles.empty()) {
      const std::size_t count = r_.Below(3);
      for (std::size_t i = 0; i < count; ++i) {
        Item middle = Statement(std::string(shape.middles[r_.Below(shape.middles.size())]));
        middle.kind = StatementKind::Middle;
        middle.endsLine = middle.endsLine || shape.ownLines;
        items_.push_back(middle);
        Body(depth + 1, false);
      }
    }
    // A FOR whose body ends with a FOR may end both with one NEXT.
    const bool isFor = &shape == &kBlocks[0];
    if (isFor && items_.back().kind == StatementKind::Close && items_.back().code.rfind("NEXT j", 0) == 0 &&
        items_.back().closes == 1 && items_.back().comment.empty() && r_.Chance(60)) {
      items_.back().code = "NEXT j, i";
      items_.back().closes = 2;
      return;
    }
    const std::string_view close = shape.closes[r_.Below(shape.closes.size())];
    items_.push_back(Close(isFor && r_.Chance(50) ? std::string_view("NEXT j") : close, shape.ownLines));
  }

  Item Statement(std::string code) {
    Item item;
    // After THEN no colon parts statements: such a statement ends its line.
    item.endsLine = ContainsThen(code);
    item.code = std::move(code);
    if (budget_ > 0) --budget_;
    return item;
  }

  static bool ContainsThen(std::string_view code) {
    for (std::size_t i = 0; i + 4 <= code.size(); ++i) {
      if (EqualsUpper(code.substr(i, 4), "THEN")) return true;
    }
    return false;
  }

  void MaybeComment(Item& item) {
    if (r_.Chance(15)) {
      item.comment = r_.Pick(kComments);
      item.endsLine = true;
      item.mayTakeColon = false;
    }
  }

  Item Open(const BlockShape& shape) {
    Item item = Statement(std::string(shape.opens[r_.Below(shape.opens.size())]));
    item.kind = StatementKind::Open;
    if (shape.ownLines) {
      item.endsLine = true;
    } else {
      MaybeComment(item);
    }
    return item;
  }

  Item Close(std::string_view code, bool ownLine = false) {
    Item item = Statement(std::string(code));
    item.kind = StatementKind::Close;
    if (ownLine) {
      item.endsLine = true;
    } else {
      MaybeComment(item);
    }
    return item;
  }

  Item Plain() {
    const std::size_t pick = r_.Below(10);
    if (pick < 1) {
      Item item = Statement(std::string(r_.Pick(kLone)));
      MaybeComment(item);
      return item;
    }
    if (pick < 2) {
      Item item = Statement(std::string(r_.Pick(kSingleIf)));
      item.endsLine = true;
      return item;
    }
    Item item = Statement(std::string(r_.Pick(kPlain)));
    // A colon at the end of a one-word statement makes it a label ("D2=D1+1:").
    item.mayTakeColon = item.code.find(' ') != std::string::npos;
    MaybeComment(item);
    return item;
  }

  Item LoneComment() {
    Item item = Statement("");
    item.role = Role::LoneComment;
    item.comment = r_.Pick(kComments);
    item.endsLine = true;
    return item;
  }

  long NextLineNumber() {
    lineNumber_ += 1 + static_cast<long>(r_.Below(30));
    return lineNumber_;
  }

 public:
  long TakeLineNumber() { return NextLineNumber(); }

 private:
  Random& r_;
  std::size_t budget_;
  Dialect dialect_;
  std::vector<Item> items_;
  long lineNumber_ = 0;
};

// The bytes re-indenting keeps: all but blanks, colons, line ends and NUL.
std::string Kept(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != ':' && c != '\r' && c != '\n' && c != '\0') kept += c;
  }
  return kept;
}

std::string Spaces(long count) { return std::string(static_cast<std::size_t>(count), ' '); }

// Lays out the items into the expected lines, keeping the level as the
// layout table says.
class Expectation {
 public:
  explicit Expectation(const FormatSettings& settings) : firstTab_(settings.firstTab), indent_(settings.indent) {}

  void Number(long value) { lines_.push_back(numberText(static_cast<double>(value))); }

  // Lays out one item; then the nesting check as the loop makes it.
  void Lay(const Item& item, bool lastLine, bool lastOfLine) {
    if (item.role == Role::Blank) {
      lines_.push_back(Spaces(firstTab_ + indent_ * level_ + 2));
    } else if (item.role == Role::LoneComment) {
      lines_.push_back(item.comment);
    } else if (item.role == Role::Statement) {
      std::string line;
      switch (item.kind) {
        case StatementKind::Plain:
          line = Spaces(firstTab_ + indent_ * (level_ + 1));
          break;
        case StatementKind::Open:
          ++level_;
          line = Spaces(firstTab_ + indent_ * level_);
          break;
        case StatementKind::Middle:
          line = Spaces(firstTab_ + indent_ * level_);
          break;
        case StatementKind::Close:
          line = Spaces(firstTab_ + indent_ * level_);
          level_ -= item.closes;
          break;
        case StatementKind::Label:
          break;
      }
      line += item.code;
      if (!item.comment.empty()) line += Spaces(16 - static_cast<long>(line.size() % 16)) + item.comment;
      lines_.push_back(line);
    }
    // Blocks still open count after the last statement of the last line.
    if (level_ < 0 || (lastLine && lastOfLine && level_ != 0)) {
      lines_.push_back(std::string(kNestingMarker));
      level_ = 0;
    }
  }

  std::string Text(std::string_view lineEnd) const {
    std::string text;
    for (const std::string& line : lines_) text += line + std::string(lineEnd);
    return text;
  }

 private:
  long firstTab_;
  long indent_;
  long level_ = 0;
  std::vector<std::string> lines_;
};

enum class LineEnds { CrLf, CrLfWithLoneCr, Lf, LfWithCrLf };

}  // namespace

GeneratedModule GenerateModule(std::uint32_t seed, const FormatSettings& settings, std::size_t statements,
                               ModuleEnd end, Endings endings) {
  Random r(seed);
  Builder builder(r, statements, settings.dialect);
  std::vector<Item> items = builder.Build(end);

  // Group the items into lines.
  std::vector<std::vector<Item>> lines;
  for (std::size_t i = 0; i < items.size();) {
    std::vector<Item> line{items[i++]};
    const bool grouping = line[0].role == Role::Statement && !line[0].endsLine;
    while (grouping && i < items.size() &&
           (items[i].role == Role::Statement || items[i].role == Role::LoneComment) &&
           items[i].kind != StatementKind::Label && !line.back().endsLine && r.Chance(35)) {
      line.push_back(items[i++]);
    }
    lines.push_back(std::move(line));
  }
  // The last line of a module left open holds one statement or several.
  if (end == ModuleEnd::OpenLastAlone || end == ModuleEnd::OpenLastOfMany) {
    std::vector<Item> last;
    const std::size_t count = end == ModuleEnd::OpenLastAlone ? 1 : 2 + r.Below(2);
    for (std::size_t i = 0; i < count; ++i) {
      Item item;
      item.code = std::string(kPlain[r.Below(std::size(kPlain))]);
      last.push_back(item);
    }
    lines.push_back(std::move(last));
  }

  constexpr LineEnds kStyles[] = {LineEnds::CrLf, LineEnds::CrLf, LineEnds::CrLfWithLoneCr, LineEnds::Lf,
                                  LineEnds::LfWithCrLf};
  const bool mixed = endings == Endings::Mixed;
  const bool any = endings == Endings::Any || mixed;
  const LineEnds style = any ? kStyles[r.Below(std::size(kStyles))] : LineEnds::CrLf;
  const bool lastLineEnd = !any || r.Chance(70);
  const bool ctrlZ = any && r.Chance(25);

  GeneratedModule module;
  Expectation expectation(settings);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::vector<Item>& line = lines[n];
    const bool lastLine = n + 1 == lines.size();
    std::string text;
    constexpr std::string_view kLead[] = {"", "", "", "  ", "\t", " \t"};
    text += r.Pick(kLead);

    int change = 0;
    for (const Item& item : line) {
      if (item.role != Role::Statement) continue;
      if (item.kind == StatementKind::Open) change += 1;
      if (item.kind == StatementKind::Close) change -= item.closes;
    }
    module.lineChanges.push_back(change);
    const Item& first = line[0];
    if (first.role == Role::NumberOnly) {
      text += std::to_string(first.number);
      module.essence += std::to_string(first.number);
      expectation.Number(first.number);
      expectation.Lay(first, lastLine, true);
    } else if (first.role == Role::Blank) {
      text = first.blanks;
      expectation.Lay(first, lastLine, true);
    } else {
      // A line number before the first statement, sometimes with leading zeros.
      if (first.kind != StatementKind::Label && r.Chance(15)) {
        const long number = builder.TakeLineNumber();
        constexpr std::string_view kZeros[] = {"", "", "0", "00"};
        constexpr std::string_view kAfterNumber[] = {" ", " ", "  ", "\t"};
        text += std::string(r.Pick(kZeros)) + std::to_string(number) + std::string(r.Pick(kAfterNumber));
        module.essence += std::to_string(number);
        expectation.Number(number);
      }
      bool endsInColon = false;
      for (std::size_t k = 0; k < line.size(); ++k) {
        const Item& item = line[k];
        const bool lastOfLine = k + 1 == line.size();
        std::string piece;
        if (k > 0) {
          constexpr std::string_view kSeparators[] = {": ", ":", " : ", "::", ":\t", " :: ", ":  "};
          piece += r.Pick(kSeparators);
        }
        if (item.kind == StatementKind::Label) {
          // "Again:" alone, or "Again" before the colon that parts it from the next.
          piece += item.code.substr(0, item.code.size() - (lastOfLine ? 0 : 1));
        } else {
          piece += item.code;
        }
        if (!item.comment.empty()) {
          // REM after a letter or digit is part of a name, so it needs a blank.
          constexpr std::string_view kBeforeComment[] = {" ", "   ", "\t", ""};
          std::string_view blanks = r.Pick(kBeforeComment);
          if (blanks.empty() && item.comment[0] != '\'') blanks = " ";
          piece += item.code.empty() ? "" : std::string(blanks);
          piece += item.comment;
        }
        Item laid = item;
        if (lastOfLine && item.mayTakeColon && r.Chance(20)) {
          piece += ":";  // the line ends in a colon, which the statement takes back
          laid.code += ":";
          endsInColon = true;
        }
        text += piece;
        module.essence += Kept(piece);
        expectation.Lay(laid, lastLine, lastOfLine);
      }
      const bool endsInLabel = line.back().kind == StatementKind::Label;
      if (!endsInColon && !endsInLabel && r.Chance(25)) {
        constexpr std::string_view kTrail[] = {" ", "   ", "\t", " \t"};
        text += r.Pick(kTrail);
      }
    }
    // A NUL byte anywhere in the line is dropped as it is read.
    if (!text.empty() && r.Chance(5)) text.insert(r.Below(text.size() + 1), 1, '\0');
    // A lone CR or LF anywhere in the line, its end included.
    constexpr std::string_view kLoneEnds[] = {"\r", "\n"};
    while (mixed && r.Chance(15)) text.insert(r.Below(text.size() + 1), r.Pick(kLoneEnds));

    std::string_view lineEnd = "\r\n";
    switch (style) {
      case LineEnds::CrLf:
        break;
      case LineEnds::CrLfWithLoneCr:
        if (r.Chance(30)) lineEnd = "\r";
        break;
      case LineEnds::Lf:
        lineEnd = "\n";
        break;
      case LineEnds::LfWithCrLf:
        lineEnd = n > 0 && r.Chance(30) ? "\r\n" : "\n";
        break;
    }
    if (mixed) {
      constexpr std::string_view kEnds[] = {"\n", "\r\n", "\r"};
      lineEnd = r.Pick(kEnds);
    }
    module.source += text;
    // The last line may go without a line end, unless it is empty, which
    // would then be no line at all.
    if (!lastLine || lastLineEnd || text.empty()) module.source += lineEnd;
  }
  // A lone CR or LF at the module's very end.
  if (mixed && r.Chance(30)) module.source += r.Chance(50) ? '\r' : '\n';
  if (ctrlZ) {
    module.source += '\x1a';
    const std::size_t rubbish = r.Below(40);
    for (std::size_t i = 0; i < rubbish; ++i) module.source += static_cast<char>(r.Below(256));
  }

  if (mixed) return module;  // what the lines are depends on where their line end bytes fell
  // The first CR or LF of the module decides its line ends.
  const std::size_t firstEnd = module.source.find_first_of("\r\n");
  const bool unix = firstEnd != std::string::npos && module.source[firstEnd] == '\n' &&
                    firstEnd < module.source.find('\x1a');
  module.expected = expectation.Text(unix ? "\n" : "\r\n");
  // What follows a Ctrl-Z stays as it is, unless it is padding.
  if (ctrlZ) {
    const std::string tail = module.source.substr(module.source.find('\x1a'));
    if (tail.find_first_not_of(std::string_view("\x1a\0", 2)) != std::string::npos) module.expected += tail;
  }
  return module;
}

}  // namespace tavlo::testing_support
