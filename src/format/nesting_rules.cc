// The dialects' rules of classification: which statements open, divide
// and close blocks, the preprocessor's directives among them.
#include "format/nesting_state.h"

#include <initializer_list>

#include "format/code_comment.h"
#include "format/layout.h"
#include "format/lexing.h"
#include "format/lone_statements.h"
#include "text/numeric_value.h"

namespace tavlo {
namespace {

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

std::size_t SkipBlanksFrom(std::string_view code, std::size_t at) {
  while (at < code.size() && IsBlank(code[at])) ++at;
  return at;
}

}  // namespace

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
    if (EqualsUpper(keyword, "ASM") && keyword.size() == code.size()) {
      // ASM blocks do not nest: one that opens inside another means the
      // other was never closed. It ends here, and the new one begins.
      fault_ = true;
      level = Wrap(blocks_.back().inner - 1);
      blocks_.pop_back();
      blocks_.push_back(Block{BlockType::Asm, Wrap(level + 1)});
      return Apply(StatementKind::Open, code, level);
    }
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
    case Directive::IfZero: {
      // Fields declared in the branches of a TYPE's "#ifdef" are fields too.
      if (InFieldBody(level)) fieldBodies_.push_back(Wrap(level + 1));
      Block block{BlockType::Branches, Wrap(level + 1)};
      block.number = ++branchBlocks_;
      // In a macro's body the block's own level is added to the floor.
      if (!blocks_.empty() && blocks_.back().hasFloor) {
        block.hasFloor = true;
        block.floor = Wrap(blocks_.back().floor + 1);
      }
      blocks_.push_back(block);
      if (directive == Directive::IfZero) {
        skipping_ = true;
        skipNest_ = 0;
      }
      Step step = Apply(StatementKind::Open, code, level);
      step.branches = BranchMove{BranchMove::Kind::Opens, block.number};
      return step;
    }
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
          block.uneven = true;
        }
      }
      if (directive == Directive::Else) {
        level = block.inner;
        return Step{StatementKind::Middle, 1, block.inner,
                    BranchMove{BranchMove::Kind::Divides, block.number, skippedBranch}};
      }
      const std::int16_t end = block.haveEnd ? block.end : block.inner;
      const Step step{StatementKind::Close, 1, block.inner,
                      BranchMove{BranchMove::Kind::Closes, block.number, skippedBranch, block.uneven}};
      level = Wrap(end - 1);
      blocks_.pop_back();
      return step;
    }
    case Directive::Macro: {
      Block block{BlockType::Macro, Wrap(level + 1)};
      block.hasFloor = true;
      block.floor = block.inner;
      blocks_.push_back(block);
      return Apply(StatementKind::Open, code, level);
    }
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
  // A bit field is a field, whatever its name: "a: 1 As Long" is no label,
  // "scope : 2 As Long" opens no SCOPE.
  if (InFieldBody(level) && IsBitField(code)) return plain;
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
    StatementKind kind = KindOfKeyword(code, keyword);
    if (dialect_ != Dialect::Fb) return kind;
    // A TYPE alone inside a TYPE or UNION opens one with no name.
    if (n == code.size() && InFieldBody(level)) kind = K::Open;
    if (kind == K::Open) fieldBodies_.push_back(Wrap(level + 1));
    return kind;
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
    if (EqualsUpper(NextWordAt(code, at), "AS")) return K::Plain;
    if (EqualsUpper(keyword, "UNION")) fieldBodies_.push_back(Wrap(level + 1));
    return K::Open;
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

}  // namespace tavlo
