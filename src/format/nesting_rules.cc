// The dialects' rules of classification, read from their tables: which
// statements open, divide and close blocks, the preprocessor's directives
// among them.
#include "format/nesting_state.h"

#include "format/code_comment.h"
#include "format/layout.h"
#include "format/lexing.h"
#include "text/numeric_value.h"

namespace tavlo {
namespace {


std::size_t SkipBlanksFrom(std::string_view code, std::size_t at) {
  while (at < code.size() && IsBlank(code[at])) ++at;
  return at;
}

// "Operator = (ByRef a As T, ByRef b As T) As Integer" defines "=";
// "Operator = x" is the value it gives back. `equals` is where the "=" is.
bool DefinesAssignment(std::string_view code, std::size_t equals) {
  const std::size_t paren = SkipBlanksFrom(code, equals + 1);
  if (paren >= code.size() || code[paren] != '(') return false;
  for (std::size_t i = paren; (i = code.find_first_of("aA", i)) != std::string_view::npos; ++i) {
    std::size_t from = i;
    if ((i == 0 || !IsNameByte(code[i - 1])) && EqualsUpper(NextWordAt(code, from), "AS")) return true;
  }
  return false;
}

}  // namespace

Directive DirectiveIn(const DialectTable& table, std::string_view code) {
  if (code.empty() || (code[0] != '$' && code[0] != '#')) return Directive::None;
  const char mark = code[0];
  std::size_t at = 1;
  // "$IF", "$END IF": no blank after the "$"; "#" may have blanks after it.
  if (mark == '$' && at < code.size() && IsBlank(code[at])) return Directive::Other;
  const std::string_view name = NextWordAt(code, at);
  for (const DirectiveWord& directive : table.directives) {
    if (directive.mark != mark || !EqualsUpper(name, directive.name)) continue;
    std::size_t after = at;
    if (!directive.then.empty() && !EqualsUpper(NextWordAt(code, after), directive.then)) continue;
    // "#IF 0" begins a branch that is no code.
    if (directive.kind == Directive::If && mark == '#' && TrimBlanks(code.substr(at)) == "0") {
      return Directive::IfZero;
    }
    return directive.kind;
  }
  return Directive::Other;
}

NestingState::Step NestingState::Classify(std::string_view code, std::int16_t& level) {
  const Step plain{StatementKind::Plain, 1, level};
  Directive directive = DirectiveIn(table_, code);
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
    const BlockWord* const row = WordIn(table_, keyword);
    if (row != nullptr && row->body == BlockBody::Asm && keyword.size() == code.size()) {
      // ASM blocks do not nest: one that opens inside another means the
      // other was never closed. It ends here, and the new one begins.
      fault_ = true;
      level = Wrap(blocks_.back().inner - 1);
      blocks_.pop_back();
      blocks_.push_back(Block{BlockType::Asm, Wrap(level + 1)});
      return Apply(StatementKind::Open, code, level);
    }
    if (row == nullptr || row->kind != KeywordClass::End) return plain;
    std::size_t at = keyword.size();
    const BlockWord* const ended = WordIn(table_, NextWordAt(code, at));
    if (ended == nullptr || (ended->roles & kAfterEnd) == 0) return plain;
    if (ended->body == BlockBody::Asm) {
      blocks_.pop_back();
      return Apply(StatementKind::Close, code, level);
    }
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
      !HasRole(table_, firstWord.substr(0, firstWord.size() - 1), kLone)) {
    return Step{StatementKind::Label, 1, level};
  }
  std::string_view body = code;
  std::string_view keyword = KeywordOf(body);
  const BlockWord* row = WordIn(table_, keyword);
  // "Private Sub", "Public Function", "Static Sub", "Virtual Property": the second word counts.
  while (row != nullptr && row->kind == KeywordClass::Access) {
    std::size_t at = keyword.size();
    const std::string_view word = NextWordAt(body, at);
    const BlockWord* const next = WordIn(table_, word);
    if (next == nullptr || (next->roles & kAfterAccess) == 0) break;
    body = body.substr(at - word.size());
    keyword = word;
    row = next;
  }
  if (InLibrary()) {
    // Prototypes, up to END DECLARE; any other end is a fault that ends it.
    if (row != nullptr && (row->roles & kPrototype) != 0) return plain;
    std::size_t at = keyword.size();
    const BlockWord* const ended =
        row != nullptr && row->kind == KeywordClass::End ? WordIn(table_, NextWordAt(body, at)) : nullptr;
    if (ended != nullptr && ended->body == BlockBody::Library && (ended->roles & kAfterEnd) != 0) {
      while (!TopIs(BlockType::Library)) blocks_.pop_back();
      blocks_.pop_back();
      return Apply(StatementKind::Close, body, level);
    }
    const StatementKind kind = KindIn(body, keyword, row, level);
    if (kind != StatementKind::Close) return Apply(kind, body, level);
    fault_ = true;
    const Step step{StatementKind::Close, 1, level};
    while (!TopIs(BlockType::Library)) blocks_.pop_back();
    level = Wrap(blocks_.back().inner - 1);
    blocks_.pop_back();
    return step;
  }
  return Apply(KindIn(body, keyword, row, level), body, level);
}

// The kind of a statement with `keyword`, whose row is `row`, by the
// dialect's table; a block of the dialect's own that it opens is noted, as
// inside the level after `level`.
StatementKind NestingState::KindIn(std::string_view code, std::string_view keyword, const BlockWord* row,
                                   std::int16_t level) {
  using K = StatementKind;
  if (row == nullptr) return K::Plain;
  const std::size_t n = keyword.size();
  std::size_t at = n;
  const std::size_t next = SkipBlanksFrom(code, n);  // the first byte after the keyword and its blanks
  const bool assigns = next < code.size() && code[next] == '=';
  StatementKind kind = K::Plain;
  switch (row->kind) {
    case KeywordClass::End: {
      const BlockWord* const ended = WordIn(table_, NextWordAt(code, at));
      if (ended == nullptr || (ended->roles & kAfterEnd) == 0) return K::Plain;
      if (ended->body == BlockBody::Library) {
        fault_ = true;  // no library block is open
        return K::Plain;
      }
      return K::Close;
    }
    case KeywordClass::NewType:
      // "Type T As U" names a type again; it opens no block.
      if (EqualsUpper(NextWordAt(code, at), "AS") || EqualsUpper(NextWordAt(code, at), "AS")) return K::Plain;
      kind = KindOfRow(table_, row, code, n);
      // A TYPE alone inside a TYPE or UNION opens one with no name.
      if (n == code.size() && InFieldBody(level)) kind = K::Open;
      break;
    case KeywordClass::Library: {
      std::string_view word = NextWordAt(code, at);
      if (EqualsUpper(word, "DYNAMIC") || EqualsUpper(word, "CUSTOMTYPE") || EqualsUpper(word, "STATIC")) {
        word = NextWordAt(code, at);
      }
      if (!EqualsUpper(word, "LIBRARY")) return K::Plain;
      kind = K::Open;
      break;
    }
    case KeywordClass::OpensUnlessSet:
      kind = assigns ? K::Plain : K::Open;
      break;
    case KeywordClass::OpensUnlessAs:
      // "scope As Long" is a field of that name.
      kind = EqualsUpper(NextWordAt(code, at), "AS") ? K::Plain : K::Open;
      break;
    case KeywordClass::Operator:
      kind = !assigns || DefinesAssignment(code, next) ? K::Open : K::Plain;
      break;
    case KeywordClass::Named: {
      // "Constructor Foo()" defines one; "Constructor()" calls it.
      const bool named = n < code.size() && IsBlank(code[n]) && next < code.size() &&
                         (IsAsciiLetter(code[next]) || code[next] == '_');
      kind = named ? K::Open : K::Plain;
      break;
    }
    case KeywordClass::BeforeString:
      kind = next < code.size() && code[next] == '"' ? K::Open : K::Plain;
      break;
    case KeywordClass::Alone:
      kind = n == code.size() ? K::Open : K::Plain;  // "Asm mov eax, 1" is a line of its own
      break;
    default:
      return KindOfRow(table_, row, code, n);
  }
  if (kind != K::Open) return kind;
  switch (row->body) {
    case BlockBody::Fields:
      fieldBodies_.push_back(Wrap(level + 1));
      break;
    case BlockBody::Asm:
      blocks_.push_back(Block{BlockType::Asm, Wrap(level + 1)});
      break;
    case BlockBody::Library:
      blocks_.push_back(Block{BlockType::Library, Wrap(level + 1)});
      break;
    case BlockBody::Code:
      break;
  }
  return kind;
}

}  // namespace tavlo
