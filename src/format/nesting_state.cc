#include "format/nesting_state.h"

#include <algorithm>

#include "format/code_comment.h"
#include "format/layout.h"
#include "format/lexing.h"
#include "format/lone_statements.h"

namespace tavlo {
namespace {

std::int16_t Wrap(int value) { return static_cast<std::int16_t>(value); }

bool IsAnyOf(std::string_view word, std::initializer_list<std::string_view> upperWords) {
  for (const std::string_view w : upperWords) {
    if (EqualsUpper(word, w)) return true;
  }
  return false;
}

// The preprocessor's statements that make or divide blocks.
enum class Directive { None, If, IfZero, Else, End, Macro, EndMacro, Other };

Directive DirectiveOf(std::string_view code, Dialect dialect) {
  if (code.empty() || (code[0] != '$' && code[0] != '#')) return Directive::None;
  std::size_t at = 1;
  if (code[0] == '$') {
    // "$IF", "$ELSEIF", "$ELSE", "$ELSE IF", "$END IF", "$ENDIF"; no blank after the "$".
    if (at < code.size() && IsBlank(code[at])) return Directive::Other;
    const std::string_view name = NextWordAt(code, at);
    if (EqualsUpper(name, "IF")) return Directive::If;
    if (EqualsUpper(name, "ELSEIF") || EqualsUpper(name, "ELSE")) return Directive::Else;
    if (EqualsUpper(name, "ENDIF")) return Directive::End;
    if (EqualsUpper(name, "END") && EqualsUpper(NextWordAt(code, at), "IF")) return Directive::End;
    return Directive::Other;
  }
  const std::string_view name = NextWordAt(code, at);  // "#" may have blanks after it
  if (EqualsUpper(name, "IF")) {
    return TrimBlanks(code.substr(at)) == "0" ? Directive::IfZero : Directive::If;
  }
  if (IsAnyOf(name, {"IFDEF", "IFNDEF"})) return Directive::If;
  if (IsAnyOf(name, {"ELSE", "ELSEIF", "ELSEIFDEF", "ELSEIFNDEF"})) return Directive::Else;
  if (EqualsUpper(name, "ENDIF")) return Directive::End;
  if (dialect == Dialect::Fb && EqualsUpper(name, "MACRO")) return Directive::Macro;
  if (dialect == Dialect::Fb && EqualsUpper(name, "ENDMACRO")) return Directive::EndMacro;
  return Directive::Other;
}

// The words after END that close a block of the dialect, beside
// IsEndBlockWord's.
bool IsDialectEndWord(std::string_view word, Dialect dialect) {
  if (dialect == Dialect::Qb64) return EqualsUpper(word, "DECLARE");
  if (dialect == Dialect::Fb) {
    return IsAnyOf(word, {"ENUM", "UNION", "NAMESPACE", "SCOPE", "WITH", "PROPERTY", "OPERATOR", "CONSTRUCTOR",
                          "DESTRUCTOR", "EXTERN", "ASM", "WHILE"});
  }
  return false;
}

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

std::size_t SkipBlanksFrom(std::string_view code, std::size_t at) {
  while (at < code.size() && IsBlank(code[at])) ++at;
  return at;
}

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

NestingState::NestingState(Dialect dialect) : dialect_(dialect) {}

bool NestingState::InLibrary() const {
  for (const Block& block : blocks_) {
    if (block.type == BlockType::Library) return true;
  }
  return false;
}

void NestingState::Forget() {
  blocks_.clear();
  skipping_ = false;
  skipNest_ = 0;
}

NestingState::LineReading NestingState::ReadLine(std::string_view line) {
  masked_ = false;
  LineReading reading;
  reading.text = line;
  reading.continues = pending_.active;
  if (dialect_ == Dialect::Fb && (commentDepth_ > 0 || line.find("/'") != std::string_view::npos)) {
    if (!Mask(line)) {
      reading.mode = LineMode::Verbatim;
      return reading;
    }
    if (masked_) reading.text = maskedText_;
  }
  if ((pending_.active && pending_.whole) || (!pending_.active && InAsm())) reading.mode = LineMode::Whole;
  return reading;
}

// Follows the block comments through `line`. False when the line is to be
// written as it is: it begins inside a comment and holds nothing but blanks
// outside it, or no byte is free to mask with. Otherwise, when it holds
// comment text, maskedText_ is the line with that text masked.
bool NestingState::Mask(std::string_view line) {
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
    if (inString) {
      if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '\'' || IsRemAt(line, i)) {
      codeOutside = true;
      break;  // a comment to the end of the line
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
    if (code.empty() || code[0] != '#') continue;
    if (i + 1 == table.size()) return;  // it runs to the end already
    const std::string_view rest = line.substr(static_cast<std::size_t>(table[i].text.data() - line.data()));
    table[i] = StatementParts{rest, SplitCode(rest)};
    table.resize(i + 1);
    return;
  }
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
  }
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
}

NestingState::Step NestingState::Classify(std::string_view code, std::int16_t& level) {
  const Step plain{StatementKind::Plain, 1, level};
  Directive directive = DirectiveOf(code, dialect_);
  bool skippedBranch = false;  // the branch that ends here was the first of "#IF 0"
  if (skipping_) {
    if (directive == Directive::If || directive == Directive::IfZero) {
      ++skipNest_;
      return plain;
    }
    if (directive == Directive::End && skipNest_ > 0) {
      --skipNest_;
      return plain;
    }
    if (directive != Directive::Else && directive != Directive::End) return plain;
    skipping_ = false;
    skippedBranch = true;
  }
  if (InAsm()) {
    // Only END reads as BASIC here: "sub eax, 1" and "loop x" are the machine's.
    const std::string_view keyword = KeywordOf(code);
    if (!EqualsUpper(keyword, "END")) return plain;
    std::size_t at = keyword.size();
    const std::string_view word = NextWordAt(code, at);
    if (EqualsUpper(word, "ASM")) {
      blocks_.pop_back();
      return Apply(StatementKind::Close, code, level);
    }
    if (!IsEndBlockWord(word) && !IsDialectEndWord(word, dialect_)) return plain;
    // Another block's end: the ASM block was never closed. It ends here.
    fault_ = true;
    const Step step{StatementKind::Close, 1, level};
    level = Wrap(blocks_.back().inner - 1);
    blocks_.pop_back();
    return step;
  }
  switch (directive) {
    case Directive::If:
    case Directive::IfZero:
      blocks_.push_back(Block{BlockType::Branches, Wrap(level + 1)});
      if (directive == Directive::IfZero) {
        skipping_ = true;
        skipNest_ = 0;
      }
      return Apply(StatementKind::Open, code, level);
    case Directive::Else:
    case Directive::End: {
      if (!TopIs(BlockType::Branches)) break;  // none open: an ordinary middle or end
      Block& block = blocks_.back();
      // Every branch of code must end where the first one did.
      if (!skippedBranch) {
        if (!block.haveEnd) {
          block.end = level;
          block.haveEnd = true;
        } else if (level != block.end) {
          fault_ = true;
        }
      }
      if (directive == Directive::Else) {
        level = block.inner;
        return Step{StatementKind::Middle, 1, block.inner};
      }
      const std::int16_t end = block.haveEnd ? block.end : block.inner;
      const Step step{StatementKind::Close, 1, block.inner};
      level = Wrap(end - 1);
      blocks_.pop_back();
      return step;
    }
    case Directive::Macro:
      blocks_.push_back(Block{BlockType::Macro, Wrap(level + 1)});
      return Apply(StatementKind::Open, code, level);
    case Directive::EndMacro:
      if (TopIs(BlockType::Macro)) {
        // Whatever half blocks the body held, the level is the one inside it.
        const Step step{StatementKind::Close, 1, blocks_.back().inner};
        level = Wrap(blocks_.back().inner - 1);
        blocks_.pop_back();
        return step;
      }
      return Apply(StatementKind::Close, code, level);
    case Directive::Other:
      return plain;
    case Directive::None:
      break;
  }
  switch (directive) {
    case Directive::Else:
      return Apply(StatementKind::Middle, code, level);
    case Directive::End:
      return Apply(StatementKind::Close, code, level);
    default:
      break;
  }
  // A label, unless a statement that stands alone ends in the colon.
  const std::string_view firstWord = FirstWordOf(code);
  if (!firstWord.empty() && firstWord.back() == ':' &&
      !IsLoneStatement(firstWord.substr(0, firstWord.size() - 1), dialect_)) {
    return Step{StatementKind::Label, 1, level};
  }
  std::string_view body = code;
  std::string_view keyword = KeywordOf(body);
  if (dialect_ == Dialect::Fb) {
    // "Private Sub", "Public Function", "Static Sub", "Virtual Property": the second word counts.
    while (IsAnyOf(keyword, {"PRIVATE", "PUBLIC", "STATIC", "VIRTUAL"})) {
      std::size_t at = keyword.size();
      const std::string_view word = NextWordAt(body, at);
      if (!IsAnyOf(word, {"SUB", "FUNCTION", "CONSTRUCTOR", "DESTRUCTOR", "OPERATOR", "PROPERTY", "PRIVATE",
                          "PUBLIC", "STATIC", "VIRTUAL"})) {
        break;
      }
      body = body.substr(at - word.size());
      keyword = word;
    }
  }
  if (InLibrary()) {
    // Prototypes, up to END DECLARE; any other end is a fault that ends it.
    if (IsAnyOf(keyword, {"SUB", "FUNCTION"})) return plain;
    std::size_t at = keyword.size();
    if (EqualsUpper(keyword, "END") && EqualsUpper(NextWordAt(body, at), "DECLARE")) {
      while (!TopIs(BlockType::Library)) blocks_.pop_back();
      blocks_.pop_back();
      return Apply(StatementKind::Close, body, level);
    }
    const StatementKind kind = KindIn(body, keyword, level);
    if (kind != StatementKind::Close) return Apply(kind, body, level);
    fault_ = true;
    const Step step{StatementKind::Close, 1, level};
    while (!TopIs(BlockType::Library)) blocks_.pop_back();
    level = Wrap(blocks_.back().inner - 1);
    blocks_.pop_back();
    return step;
  }
  return Apply(KindIn(body, keyword, level), body, level);
}

// The kind of a statement with `keyword` by the dialect's table; a block
// of the dialect's own that it opens is noted, as inside the level after
// `level`.
StatementKind NestingState::KindIn(std::string_view code, std::string_view keyword, std::int16_t level) {
  using K = StatementKind;
  const std::size_t n = keyword.size();
  std::size_t at = n;
  if (EqualsUpper(keyword, "ENDIF")) return K::Close;
  if (EqualsUpper(keyword, "END")) {
    const std::string_view word = NextWordAt(code, at);
    if (dialect_ == Dialect::Qb64 && EqualsUpper(word, "DECLARE")) {
      fault_ = true;  // no library block is open
      return K::Plain;
    }
    return IsEndBlockWord(word) || IsDialectEndWord(word, dialect_) ? K::Close : K::Plain;
  }
  if (EqualsUpper(keyword, "TYPE")) {
    // "Type T As U" names a type again; it opens no block.
    if (EqualsUpper(NextWordAt(code, at), "AS") || EqualsUpper(NextWordAt(code, at), "AS")) return K::Plain;
    return KindOfKeyword(code, keyword);
  }
  if (dialect_ == Dialect::Qb64) {
    if (EqualsUpper(keyword, "DECLARE")) {
      std::string_view word = NextWordAt(code, at);
      if (IsAnyOf(word, {"DYNAMIC", "CUSTOMTYPE", "STATIC"})) word = NextWordAt(code, at);
      if (!EqualsUpper(word, "LIBRARY")) return K::Plain;
      blocks_.push_back(Block{BlockType::Library, Wrap(level + 1)});
      return K::Open;
    }
    return KindOfKeyword(code, keyword);
  }
  if (dialect_ != Dialect::Fb) return KindOfKeyword(code, keyword);
  const std::size_t next = SkipBlanksFrom(code, n);  // the first byte after the keyword and its blanks
  const bool assigns = next < code.size() && code[next] == '=';
  if (IsAnyOf(keyword, {"SUB", "FUNCTION"})) return assigns ? K::Plain : KindOfKeyword(code, keyword);
  if (IsAnyOf(keyword, {"ENUM", "UNION", "NAMESPACE", "SCOPE", "WITH"})) {
    // "scope As Long" is a field of that name.
    return EqualsUpper(NextWordAt(code, at), "AS") ? K::Plain : K::Open;
  }
  if (IsAnyOf(keyword, {"PROPERTY", "OPERATOR"})) {
    if (!assigns) return K::Open;
    // "Operator = (ByRef a As T, ByRef b As T) As Integer" defines "=";
    // "Operator = x" is the value it gives back.
    if (!EqualsUpper(keyword, "OPERATOR")) return K::Plain;
    const std::size_t paren = SkipBlanksFrom(code, next + 1);
    if (paren >= code.size() || code[paren] != '(') return K::Plain;
    for (std::size_t i = paren; (i = code.find_first_of("aA", i)) != std::string_view::npos; ++i) {
      std::size_t from = i;
      if ((i == 0 || !IsNameByte(code[i - 1])) && EqualsUpper(NextWordAt(code, from), "AS")) return K::Open;
    }
    return K::Plain;
  }
  if (IsAnyOf(keyword, {"CONSTRUCTOR", "DESTRUCTOR"})) {
    // "Constructor Foo()" defines one; "Constructor()" calls it.
    const bool named = n < code.size() && IsBlank(code[n]) && next < code.size() &&
                       (IsAsciiLetter(code[next]) || code[next] == '_');
    return named ? K::Open : K::Plain;
  }
  if (EqualsUpper(keyword, "EXTERN")) return next < code.size() && code[next] == '"' ? K::Open : K::Plain;
  if (EqualsUpper(keyword, "ASM")) {
    if (n != code.size()) return K::Plain;  // "Asm mov eax, 1" is a line of its own
    blocks_.push_back(Block{BlockType::Asm, Wrap(level + 1)});
    return K::Open;
  }
  return KindOfKeyword(code, keyword);
}

// Lays the statement out as `kind` says and moves the level; inside a
// macro's body no end takes it below the level just inside the macro.
NestingState::Step NestingState::Apply(StatementKind kind, std::string_view code, std::int16_t& level) {
  Step step{kind, 1, level};
  switch (kind) {
    case StatementKind::Open:
      level = Wrap(level + 1);
      break;
    case StatementKind::Close: {
      step.closes = BlocksClosed(code);
      std::int16_t after = Wrap(level - step.closes);
      if (TopIs(BlockType::Macro) && after < blocks_.back().inner) after = blocks_.back().inner;
      level = after;
      break;
    }
    default:
      break;
  }
  return step;
}

}  // namespace tavlo
