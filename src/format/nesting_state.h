#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "format/block_comments.h"
#include "format/classify.h"
#include "format/code_comment.h"
#include "format/dialect.h"
#include "format/dialect_table.h"
#include "format/words.h"
#include "text/text.h"

namespace tavlo {

/// True when a trimmed code without its comment goes on on the next line:
/// it ends in "_" after a blank or one of , ( ) { } ; : + - * / & = < >, or
/// is "_" alone. "PRINT a; _" and "f(a,_" go on; "x = max_" does not.
bool EndsInContinuation(std::string_view code);

/// What a directive of a preprocessor block ("$IF", "#IF", "#IFDEF",
/// "#IFNDEF" and their middles and ends) does to its branches: it opens the
/// block, ends a branch and begins the next, or closes the block.
struct BranchMove {
  enum class Kind : std::uint8_t { None, Opens, Divides, Closes };
  Kind kind = Kind::None;
  /// The block's number, from 1 in the order the blocks were opened.
  std::uint32_t block = 0;
  /// Divides, Closes: the branch that ends here was the first of "#IF 0",
  /// which is no code.
  bool endsNoCode = false;
  /// Closes: the branches of code did not all end at the same level.
  bool uneven = false;
};

/// Whether a whole line ends in a continuation: its code, as SplitCode
/// parts it from its comment under `strings`, ends in one. Only a line that
/// holds a "_" is read. "PRINT a; _ ' b" does, "' a _" does not.
bool LineEndsInContinuation(std::string_view line, StringRules strings);

/// What the rules of the QB64 and FreeBASIC dialects keep from one
/// statement to the next while a module's lines go by: a statement
/// continued with "_", the preprocessor branches with the levels they
/// started and ended at, DECLARE LIBRARY, ASM and #MACRO blocks, the first
/// branch of "#IF 0", and (FreeBASIC) block comments "/' ... '/" and the
/// TYPE and UNION bodies, whose fields may be bit fields.
///
/// For each source line the line loop asks ReadLine how to cut it, and for
/// each statement Take (or TakePiece, for the rest of a continued one) how
/// to lay it out; they move the nesting level. QuickBASIC needs none of it.
class NestingState {
 public:
  explicit NestingState(Dialect dialect);

  enum class LineMode {
    Statements,  ///< cut at its colons as usual
    Whole,       ///< one statement, all of the line (ASM, or after THEN or a "#" directive continued)
    Verbatim,    ///< comment text inside a block comment: written as it is
  };
  struct LineReading {
    LineMode mode = LineMode::Statements;
    /// The line to cut: the source line, or a copy of it whose block
    /// comment bytes other than blanks are the mask byte.
    std::string_view text;
    /// The first statement of the line is the next piece of the statement
    /// continued above.
    bool continues = false;
    /// Verbatim: the line is the last piece of the statement continued
    /// above. The block comment that the statement ran into closes on it
    /// and no code follows, so the line's end ends the statement: after
    /// "x = a + _ /' note" and "more '/" the next line begins a statement.
    bool endsStatement = false;
  };

  /// Reads the block comments of the next source line and tells how to cut it.
  LineReading ReadLine(std::string_view line);

  /// The block comments of the lines read, which give the masked bytes of
  /// the laid-out lines back.
  BlockComments& blockComments() { return comments_; }

  /// A code of the last line read as the rules see it: mask bytes read as
  /// blanks and trimmed. Not owned by the caller: `code` itself when it
  /// holds no mask byte, else a view of the state's own copy, valid until
  /// the next call (which overwrites it) and while the state lives.
  std::string_view ClassView(std::string_view code) { return comments_.ClassView(code); }

  /// FreeBASIC: a statement whose code begins with "#" runs to the end of
  /// `line`, the line `table` was cut from: it takes the statements after it.
  void JoinDirectives(std::string_view line, std::vector<StatementParts>& table) const;

  /// FreeBASIC: whether `level` is the level just inside a TYPE or UNION
  /// (or inside a preprocessor block that stands in one), where the
  /// statements are fields.
  bool InFieldBody(std::int16_t level) const {
    return table_.rules.fieldBodies && !fieldBodies_.empty() && fieldBodies_.back() == level;
  }

  /// FreeBASIC: in a field body at `level`, a colon that gives a bit field
  /// its width ("flag : 1 As ULong", "As ULong a : 1, b : 2", "Left:1 As
  /// Long") parts no statements. Joins table[at] (a statement of `line`,
  /// the line `table` was cut from) with the statements after it that such
  /// colons cut off, and says how many it took.
  std::size_t JoinBitFields(std::string_view line, std::vector<StatementParts>& table, std::size_t at,
                            std::int16_t level) const;

  /// How to lay out a statement: its kind, the blocks a Close ends and the
  /// level it is laid out at (as PlanLayoutAs takes it).
  struct Step {
    StatementKind kind = StatementKind::Plain;
    int closes = 1;
    std::int16_t layoutLevel = 0;
    /// What a directive of preprocessor branches did to them; None for
    /// any other statement.
    BranchMove branches = {};
  };

  /// Classifies a statement's code (ClassView, not empty) and moves `level`
  /// as its dialect says. A statement that goes on in the next one
  /// (EndsInContinuation: on the next line, or on this one after a colon,
  /// which puts it on a line of its own) is classified by its first piece,
  /// but its change of level waits for its last.
  Step Take(std::string_view code, std::int16_t& level);

  /// Whether the statement of the last Take goes on on the next line.
  bool continuing() const { return pending_.active; }

  /// The next piece of the continued statement (its code as ClassView
  /// gives it, maybe empty): when it is the last, the statement's change of
  /// level is made, with the THEN test of a block IF on this piece.
  void TakePiece(std::string_view code, std::int16_t& level);

  /// The module ended inside a continued statement: its change is made.
  void FinishStatement(std::int16_t& level);

  /// True once after a statement broke a rule of the dialect's blocks (a
  /// branch that ends at another level than the first, END DECLARE with no
  /// library, another block's end inside ASM or DECLARE LIBRARY); the level
  /// it left is already the one to go on with.
  bool TakeFault() {
    const bool fault = fault_;
    fault_ = false;
    return fault;
  }

  /// After a nesting error the level starts again at 0: every block is forgotten.
  void Forget();

  /// The preprocessor blocks open (branches and macro bodies), each of
  /// which puts its lines one level in.
  std::size_t OpenDirectiveBlocks() const {
    std::size_t open = 0;
    for (const Block& block : blocks_) open += block.type == BlockType::Branches || block.type == BlockType::Macro;
    return open;
  }
  /// Whether the statements are the lines of an ASM block, the machine's.
  bool InAsmBody() const { return InAsm(); }

 private:
  enum class BlockType : std::uint8_t { Branches, Macro, Library, Asm };
  struct Block {
    BlockType type;
    std::int16_t inner;     // the level just inside the block
    std::int16_t end = 0;   // Branches: the level the first branch of code ended at
    bool haveEnd = false;
    bool uneven = false;    // Branches: a branch of code ended at another level than the first
    // Inside a macro's body, and in branches within it: the level no end
    // takes the level below, that inside the macro plus the levels of the
    // branches' blocks between.
    bool hasFloor = false;
    std::int16_t floor = 0;
    std::uint32_t number = 0;  // Branches: its BranchMove::block
  };
  struct Pending {
    bool active = false;
    bool whole = false;      // the next pieces are not cut at colons
    bool isIf = false;       // the THEN test waits for the last piece
    bool isNext = false;     // the commas of every piece count
    std::int16_t levelAfter = 0;
  };

  static bool IsBitWidth(std::string_view after);
  static bool EndsInFieldName(std::string_view before);
  static bool IsBitField(std::string_view code);
  Step Classify(std::string_view code, std::int16_t& level);
  // The field bodies closed once the level is `level` are forgotten.
  void LeaveFieldBodies(std::int16_t level) {
    while (!fieldBodies_.empty() && fieldBodies_.back() > level) fieldBodies_.pop_back();
  }
  StatementKind KindIn(std::string_view code, std::string_view keyword, const BlockWord* row, std::int16_t level);
  Step Apply(StatementKind kind, std::string_view code, std::int16_t& level);
  bool InAsm() const { return !blocks_.empty() && blocks_.back().type == BlockType::Asm; }
  bool InLibrary() const;
  bool TopIs(BlockType type) const { return !blocks_.empty() && blocks_.back().type == type; }

  const DialectTable& table_;  // the dialect's words and rules
  std::vector<Block> blocks_;
  std::uint32_t branchBlocks_ = 0;  // the blocks of branches opened so far
  // FreeBASIC: the levels just inside the open TYPE and UNION blocks, and
  // inside the preprocessor blocks opened right in one, innermost last.
  std::vector<std::int16_t> fieldBodies_;
  bool skipping_ = false;  // in the first branch of "#IF 0"
  int skipNest_ = 0;       // the "#IF"s open inside it
  bool fault_ = false;
  Pending pending_;
  BlockComments comments_;  // FreeBASIC's
};

}  // namespace tavlo
