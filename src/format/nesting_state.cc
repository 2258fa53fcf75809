#include "format/nesting_state.h"

#include <algorithm>

#include "format/code_comment.h"
#include "format/layout.h"
#include "format/lexing.h"
#include "format/lone_statements.h"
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

NestingState::NestingState(Dialect dialect) : table_(TableOf(dialect)) {}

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
  LineReading reading;
  reading.text = line;
  reading.continues = pending_.active;
  const bool whole = (pending_.active && pending_.whole) || (!pending_.active && InAsm());
  if (table_.rules.blockComments) {
    const BlockComments::Reading comments = comments_.Read(line, whole);
    if (comments == BlockComments::Reading::Verbatim) {
      reading.mode = LineMode::Verbatim;
      // A line wholly inside the comments goes on to the line after it,
      // as the comment does; the end of the line where they close is the
      // end of the statement, as it is after any line that does not end
      // in "_".
      reading.endsStatement = pending_.active && !comments_.open();
      return reading;
    }
    if (comments == BlockComments::Reading::Masked) reading.text = comments_.text();
  }
  if (whole) reading.mode = LineMode::Whole;
  return reading;
}

void NestingState::JoinDirectives(std::string_view line, std::vector<StatementParts>& table) const {
  if (!table_.rules.directivesToLineEnd) return;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string_view code = table[i].parts.code;
    // A one-line ASM statement is the machine's to the end of its line, as
    // the lines of an ASM block are: "Asm mov eax, fs:[0]" keeps its colon.
    const BlockWord* const row = code.size() > 3 ? WordIn(table_, KeywordOf(code)) : nullptr;
    const bool asmLine = row != nullptr && row->body == BlockBody::Asm;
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
  const bool continued = table_.rules.continuation && !skipping_ && !InAsm() && EndsInContinuation(code);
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
