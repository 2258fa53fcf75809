#include "format/nesting_state.h"

#include <algorithm>

#include "format/code_comment.h"
#include "format/layout.h"
#include "format/lexing.h"
#include "format/lone_statements.h"
#include "format/statement_lexer.h"
#include "text/numeric_value.h"

namespace tavlo {
namespace {

// True when the substring THEN, in any case, is in `text`: as the cut at
// colons reads it, no colon after it parts statements.
bool ContainsThen(std::string_view text) {
  for (std::size_t i = 3; i < text.size(); ++i) {
    if (EndsThenAt(text, i)) return true;
  }
  return false;
}

bool EndsWithThen(std::string_view code) { return code.size() >= 4 && EndsThenAt(code, code.size() - 1); }

int Commas(std::string_view code) { return static_cast<int>(std::count(code.begin(), code.end(), ',')); }

// The bytes that may stand for block comment text: control bytes that are
// no blank or line end.
constexpr char kMaskBytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30, 31};

}  // namespace

bool EndsInContinuation(std::string_view code) {
  const std::size_t n = code.size();
  if (n == 0 || code[n - 1] != '_') return false;
  if (n == 1) return true;
  const char c = code[n - 2];
  if (IsBlank(c)) return true;
  for (const char mark : std::string_view(",(){};:+-*/&=<>")) {
    if (c == mark) return true;
  }
  return false;
}

bool LineEndsInContinuation(std::string_view line, StringRules strings) {
  if (line.find('_') == std::string_view::npos) return false;
  return EndsInContinuation(TrimBlanks(SplitCode(line, strings).code));
}

NestingState::NestingState(Dialect dialect) : dialect_(dialect) {}

bool NestingState::InLibrary() const {
  for (const Block& block : blocks_) {
    if (block.type == BlockType::Library) return true;
  }
  return false;
}

void NestingState::Forget() {
  blocks_.clear();
  fieldBodies_.clear();
  skipping_ = false;
  skipNest_ = 0;
}

NestingState::LineReading NestingState::ReadLine(std::string_view line) {
  masked_ = false;
  LineReading reading;
  reading.text = line;
  reading.continues = pending_.active;
  const bool whole = (pending_.active && pending_.whole) || (!pending_.active && InAsm());
  if (dialect_ == Dialect::Fb && (commentDepth_ > 0 || line.find("/'") != std::string_view::npos)) {
    if (!Mask(line, whole)) {
      reading.mode = LineMode::Verbatim;
      return reading;
    }
    if (masked_) reading.text = maskedText_;
  }
  if (whole) reading.mode = LineMode::Whole;
  return reading;
}

// Follows the block comments through `line`, which is one statement when
// `whole` and is cut at its colons otherwise. False when the line is to be
// written as it is: it begins inside a comment and holds nothing but blanks
// outside it, or no byte is free to mask with. Otherwise, when it holds
// comment text, maskedText_ is the line with that text masked.
bool NestingState::Mask(std::string_view line, bool whole) {
  const bool startsInside = commentDepth_ > 0;
  const std::size_t n = line.size();
  // The mask is a control byte the line does not hold.
  bool present[32] = {};
  for (const char c : line) {
    if (static_cast<unsigned char>(c) < 32) present[static_cast<unsigned char>(c)] = true;
  }
  char maskByte = 0;
  for (const char candidate : kMaskBytes) {
    if (!present[static_cast<unsigned char>(candidate)]) {
      maskByte = candidate;
      break;
    }
  }
  maskedText_.assign(line);
  maskedBytes_.clear();
  bool any = false;          // some comment text
  bool codeOutside = false;  // some byte other than a blank outside the comments
  bool inString = false;
  bool escapes = false;  // the string was opened by "!" and holds escapes
  // Where the statement being read begins, for REM against a line number
  // ("x: 10REM /' note"), as the cut reads the line: at no colon when the
  // line is one statement, after THEN, or in a "#" statement, which runs
  // to the end of its line.
  std::size_t start = 0;
  bool afterThen = false;
  bool begun = false;  // a byte other than a blank since the statement's start
  bool directive = false;
  auto mask = [&](std::size_t i) {
    any = true;
    if (!IsBlank(line[i])) {
      maskedBytes_.push_back(line[i]);
      maskedText_[i] = maskByte;
    }
  };
  std::size_t i = 0;
  while (i < n) {
    const char c = line[i];
    const char next = i + 1 < n ? line[i + 1] : '\0';
    if (commentDepth_ > 0) {
      if ((c == '/' && next == '\'') || (c == '\'' && next == '/')) {
        commentDepth_ += c == '/' ? 1 : -1;  // comments nest
        mask(i);
        mask(i + 1);
        i += 2;
      } else {
        mask(i);
        ++i;
      }
      continue;
    }
    // THEN, even inside a string, keeps the rest of the line in its
    // statement, as the cut at colons reads it.
    if ((c == 'N' || c == 'n') && i >= start + 3 && EndsThenAt(line, i)) afterThen = true;
    if (!inString && !begun && !IsBlank(c)) {
      begun = true;
      directive = c == '#';
    }
    if (inString) {
      // In an escaped string a backslash takes the byte after it, and a
      // doubled quote is a quote: neither ends the string.
      if (escapes && (c == '\\' || (c == '"' && next == '"'))) {
        codeOutside = true;
        i += 2;
        continue;
      }
      if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
      escapes = OpensEscapedString(line, i, start);
    } else if (c == '\'' || IsRemAt(line, i, start)) {
      codeOutside = true;
      break;  // a comment to the end of the line
    } else if (c == ':' && !whole && !afterThen && !directive) {
      start = i + 1;
      begun = false;
    } else if (c == '/' && next == '\'') {
      commentDepth_ = 1;
      mask(i);
      mask(i + 1);
      i += 2;
      continue;
    }
    if (!IsBlank(c)) codeOutside = true;
    ++i;
  }
  if (startsInside && !codeOutside) return false;
  if (!any) return true;
  if (maskByte == 0) return false;
  masked_ = true;
  maskByte_ = maskByte;
  return true;
}

std::string_view NestingState::ClassView(std::string_view code) {
  if (!masked_ || code.find(maskByte_) == std::string_view::npos) return code;
  classView_.assign(code);
  std::replace(classView_.begin(), classView_.end(), maskByte_, ' ');
  return TrimBlanks(classView_);
}

void NestingState::JoinDirectives(std::string_view line, std::vector<StatementParts>& table) const {
  if (dialect_ != Dialect::Fb) return;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string_view code = table[i].parts.code;
    // A one-line ASM statement is the machine's to the end of its line, as
    // the lines of an ASM block are: "Asm mov eax, fs:[0]" keeps its colon.
    const bool asmLine = code.size() > 3 && EqualsUpper(KeywordOf(code), "ASM");
    if (code.empty() || (code[0] != '#' && !asmLine)) continue;
    const std::size_t start = static_cast<std::size_t>(table[i].text.data() - line.data());
    // It runs to the end already, unless the colons after it were dropped
    // ("#print a::").
    if (start + table[i].text.size() == line.size()) return;
    const std::string_view rest = line.substr(start);
    table[i] = StatementParts{rest, SplitCode(rest, StringRules::Escapes)};
    table.resize(i + 1);
    return;
  }
}

// A bit field's width, FreeBASIC's "name : bits AS type": whether `after`,
// the code that follows a colon, is blanks, a run of digits and then the
// end of the code, a comma (the next name), "=" (an initial value) or, after
// blanks, the word AS. A colon that parts two statements of a TYPE body is
// followed by a field or another statement, which never begins so: a field
// begins with a name or AS, and a line number has no place there. (A label
// before a line number, "Done: 10", would read as a width there too; a TYPE
// holds no labels.)
bool NestingState::IsBitWidth(std::string_view after) {
  std::size_t i = 0;
  while (i < after.size() && IsBlank(after[i])) ++i;
  const std::size_t digits = i;
  while (i < after.size() && IsDigit(after[i])) ++i;
  if (i == digits) return false;
  std::size_t next = i;
  while (next < after.size() && IsBlank(after[next])) ++next;
  if (next == after.size() || after[next] == ',' || after[next] == '=') return true;
  return next != i && EqualsUpper(NextWordAt(after, next), "AS");
}

// Whether `before`, the trimmed code before a colon, ends in the name of a
// bit field: letters, digits and "_", not beginning with a digit, with
// nothing before it but a line number, DIM, the type of a declaration that
// begins with AS ("As ULong a"), or the comma after the width of the name
// before ("1, b"). "FOR i = 1 TO 3", "x As Long" and "a.b" end in no
// field's name.
bool NestingState::EndsInFieldName(std::string_view before) {
  std::size_t name = before.size();
  while (name > 0 && IsNameByte(before[name - 1]) && before[name - 1] != '.') --name;
  // "_" alone is no name: it only joins lines.
  if (name == before.size() || IsDigit(before[name]) || before.substr(name) == "_") return false;
  std::string_view lead = TrimBlanks(before.substr(0, name));
  if (!lead.empty() && lead.back() == ',') return true;
  std::size_t digits = 0;
  while (digits < lead.size() && IsDigit(lead[digits])) ++digits;
  if (digits == lead.size() || IsBlank(lead[digits])) lead = TrimBlanks(lead.substr(digits));
  if (lead.empty()) return true;
  std::size_t at = 0;
  std::string_view word = NextWordAt(lead, at);
  if (EqualsUpper(word, "DIM")) {
    if (at == lead.size()) return true;
    word = NextWordAt(lead, at);
  }
  return EqualsUpper(word, "AS");
}

// Whether `code` declares a bit field: its first colon follows a field's
// name and gives the width. "flag : 1 As ULong", "Left:1 As Long" and "As
// UByte a : 4, b : 4" do; "x As Long" and `s As String = "a:b"` do not.
bool NestingState::IsBitField(std::string_view code) {
  const std::size_t colon = code.find(':');
  if (colon == std::string_view::npos) return false;
  return EndsInFieldName(TrimBlanks(code.substr(0, colon))) && IsBitWidth(code.substr(colon + 1));
}

std::size_t NestingState::JoinBitFields(std::string_view line, std::vector<StatementParts>& table, std::size_t at,
                                        std::int16_t level) const {
  if (!InFieldBody(level)) return 0;
  std::size_t last = at;  // the last statement joined to table[at]
  while (last + 1 < table.size()) {
    const StatementParts& before = table[last];
    const StatementParts& after = table[last + 1];
    const std::string_view code = before.parts.code;
    // One colon parts them, after a field's name, and the width follows it.
    const char* const colon = before.text.data() + before.text.size();
    if (!before.parts.comment.empty() || !EndsInFieldName(code)) break;
    if (colon >= line.data() + line.size() || *colon != ':' || after.text.data() != colon + 1) break;
    if (!IsBitWidth(after.parts.code)) break;
    ++last;
  }
  if (last == at) return 0;
  const std::size_t start = static_cast<std::size_t>(table[at].text.data() - line.data());
  const std::size_t end = static_cast<std::size_t>(table[last].text.data() + table[last].text.size() - line.data());
  const std::string_view text = line.substr(start, end - start);
  table[at] = StatementParts{text, SplitCode(text, StringRules::Escapes)};
  return last - at;
}

NestingState::Step NestingState::Take(std::string_view code, std::int16_t& level) {
  pending_ = Pending{};
  if (code == "_") return Step{StatementKind::Plain, 1, level};  // it only joins the next line to this one
  const std::int16_t entry = level;
  const bool continued = !skipping_ && !InAsm() && EndsInContinuation(code);
  const std::string_view body = continued ? TrimBlanks(code.substr(0, code.size() - 1)) : code;
  Step step = Classify(body, level);
  if (continued) {
    pending_.active = true;
    pending_.isIf = EqualsUpper(KeywordOf(body), "IF");
    pending_.isNext = step.kind == StatementKind::Close && EqualsUpper(KeywordOf(body), "NEXT");
    pending_.whole = ContainsThen(body) || body[0] == '#' || body[0] == '$';
    if (pending_.isIf) {
      // A block IF is known by its last piece; it stands where any IF does.
      step.kind = StatementKind::Plain;
      level = entry;
    }
    pending_.levelAfter = level;
    level = entry;
    return step;  // the field bodies it closes are left with its last piece
  }
  LeaveFieldBodies(level);
  return step;
}

void NestingState::TakePiece(std::string_view code, std::int16_t& level) {
  const bool more = EndsInContinuation(code);
  const std::string_view body = more ? TrimBlanks(code.substr(0, code.size() - 1)) : code;
  if (pending_.isNext) pending_.levelAfter = Wrap(pending_.levelAfter - Commas(body));
  if (more) {
    if (ContainsThen(body)) pending_.whole = true;
    return;
  }
  if (pending_.isIf && EndsWithThen(body)) pending_.levelAfter = Wrap(pending_.levelAfter + 1);
  FinishStatement(level);
}

void NestingState::FinishStatement(std::int16_t& level) {
  if (!pending_.active) return;
  level = pending_.levelAfter;
  pending_ = Pending{};
  LeaveFieldBodies(level);
}

// Lays the statement out as `kind` says and moves the level; inside a
// macro's body no end takes it below the level just inside the macro (in
// branches there, the levels of their blocks added).
NestingState::Step NestingState::Apply(StatementKind kind, std::string_view code, std::int16_t& level) {
  Step step{kind, 1, level};
  switch (kind) {
    case StatementKind::Open:
      level = Wrap(level + 1);
      break;
    case StatementKind::Close: {
      step.closes = BlocksClosed(code);
      std::int16_t after = Wrap(level - step.closes);
      if (!blocks_.empty() && blocks_.back().hasFloor && after < blocks_.back().floor) after = blocks_.back().floor;
      level = after;
      break;
    }
    default:
      break;
  }
  return step;
}

}  // namespace tavlo
