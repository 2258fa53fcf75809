#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "format/code_comment.h"
#include "format/lexing.h"
#include "text/always_inline.h"
#include "text/byte_set.h"
#include "text/vector_scan.h"

namespace tavlo {

// The one reading of a statement's bytes: where a delimiter ends it, where
// its comment begins, and what a string, THEN, REM, an apostrophe, a
// metacommand and a block comment do to both. The statement splitter, the
// lone-statement cut, the code/comment split and FreeBASIC's block comments
// all read their lines through ReadStatement; they differ only in the
// delimiters they cut at and in the source of candidates that hands
// ReadStatement the bytes worth looking at.
//
// A source of candidates has
//   template <typename Visit> std::size_t Scan(std::string_view line, std::size_t from, Visit&& visit) const;
// which calls visit(i), in order, for every position i from `from` on whose
// byte may decide something, while visit returns true, and returns where it
// stopped (or the line's length). It must offer every quote, apostrophe and
// M (in any case, the last letter of REM) that ends REM; and, when
// delimiters count, every N (the last letter of THEN) that ends THEN and
// every delimiter. Other bytes it offers are passed over.

/// The candidates of a statement cut at colons: quotes, apostrophes,
/// colons, and N and M in any case. The line is looked at 16 bytes at a time
/// where the machine can, with no load outside it; there an N is offered
/// only where THEN may end and an M only where REM may (the letters before it
/// spell the rest of the keyword, or lie outside the 16 bytes looked at), as
/// the reader passes over every other N and M: N and M are among the
/// commonest letters of BASIC code.
class ColonCandidates {
 public:
  template <typename Visit>
  TAVLO_ALWAYS_INLINE std::size_t Scan(std::string_view line, std::size_t from, Visit&& visit) const {
    return vector_scan::ScanMatches<vector_scan::NativeLanes>(line, from, Match{}, visit);
  }

  /// The matcher of the candidates, on any lanes.
  struct Match {
    // The candidates among the 16 bytes of `x`, a bit for each. Keywords'
    // ends are found with the bytes shifted within the register, so that the
    // whole mask comes out in one move.
    template <typename L, vector_scan::Runs runs>
    TAVLO_ALWAYS_INLINE unsigned Chunk(typename L::Vec x) const {
      using vector_scan::Is;
      // The bytes `back` places before each byte, where that is outside the
      // run it stands in: all ones there, so that any byte matches.
      auto outside = [](int back) {
        const std::uint64_t low = ~0ull >> (64 - 8 * back);
        return L::Words(low, runs == vector_scan::Runs::kOne ? 0 : low);
      };
      // A letter's upper case; no other byte becomes one.
      const typename L::Vec folded = L::And(x, L::Splat(static_cast<char>(0xDF)));
      const typename L::Vec marks = L::Or(L::Or(Is<L>(x, '"'), Is<L>(x, '\'')), Is<L>(x, ':'));
      const typename L::Vec e1 = L::Or(L::template ShiftUp<1>(Is<L>(folded, 'E')), outside(1));
      const typename L::Vec two = outside(2);
      const typename L::Vec thenEnds =
          L::And(L::And(Is<L>(folded, 'N'), e1), L::And(L::Or(L::template ShiftUp<2>(Is<L>(folded, 'H')), two),
                                                      L::Or(L::template ShiftUp<3>(Is<L>(folded, 'T')), outside(3))));
      const typename L::Vec remEnds =
          L::And(L::And(Is<L>(folded, 'M'), e1), L::Or(L::template ShiftUp<2>(Is<L>(folded, 'R')), two));
      return L::Bits(L::Or(marks, L::Or(thenEnds, remEnds)));
    }
    // A line of less than eight bytes offers every N and M.
    bool Byte(char c) const {
      const char folded = static_cast<char>(c & 0xDF);
      return c == '"' || c == '\'' || c == ':' || folded == 'N' || folded == 'M';
    }
  };
};

/// The candidates of a statement that no delimiter ends: quotes,
/// apostrophes and M in any case.
class CommentCandidates {
 public:
  template <typename Visit>
  std::size_t Scan(std::string_view line, std::size_t from, Visit&& visit) const {
    return Bytes().Scan(line, from, visit);
  }

 private:
  static const ByteSet& Bytes() {
    static const ByteSet bytes("\"'Mm");
    return bytes;
  }
};

/// How far a statement reaches, as ReadStatement finds it.
struct StatementReach {
  std::size_t lead = 0;                         // the blanks it begins with
  std::size_t end = 0;                          // where a delimiter ends it, or the line's length
  std::size_t comment = std::string_view::npos;  // where its comment begins; it then runs to the line's end
  bool openString = false;  // the line ends inside a string of it, which no quote closes
};

/// Whether the quote at `i` of the statement that begins at `start` of
/// `line` opens an escaped string: it follows a "!" that ends no name ("x!"
/// is a type mark, and a plain string follows it).
inline bool OpensEscapedString(std::string_view line, std::size_t i, std::size_t start) {
  return i > start && line[i - 1] == '!' && (i - 1 == start || !IsNameByte(line[i - 2]));
}

/// Whether the quote at `i`, inside an escaped string whose opening quote
/// stands at `open`, is escaped: an odd run of backslashes comes before it.
inline bool IsEscapedQuote(std::string_view line, std::size_t i, std::size_t open) {
  std::size_t j = i;
  while (j > open + 1 && line[j - 1] == '\\') --j;
  return (i - j) % 2 == 1;
}

/// What ReadStatement makes of block comments unless told: nothing. A
/// reader of FreeBASIC's "/' ... '/" has `kRead` true, an `int depth` (the
/// comments open: they nest, and run on over lines) and Opened(at) and
/// Closed(at), told of each "/'" and "'/" at `at` once depth counts it.
struct NoBlockComments {
  static constexpr bool kRead = false;
};

/// Reads the statement that begins at `start` of `line` with `lead` blanks,
/// as far as the first delimiter that ends it (`isDelimiter(c)` says which
/// bytes are delimiters), or to the end of the line. A metacommand
/// ("$DYNAMIC", "$X:Y") runs to the end of the line and has no comment.
/// Otherwise a quote opens a string up to the next quote, as `rules` read
/// strings (StringRules); outside strings an apostrophe or the keyword REM
/// (IsRemAt) starts a comment that runs to the end of the line; and once the
/// statement has spelt THEN, even inside a string, no delimiter ends it, so
/// a single-line IF keeps all its statements. "IF a THEN b: c ' d" at 0
/// with ":" reaches the end, its comment at 15; `x = "a:b": y` ends at 9.
/// When `comments` reads block comments, "/'" outside strings opens one, and
/// inside one only the pairs "/'" and "'/", read from the left, count: they
/// open and close the comments nested in it. The statement goes on after it,
/// and a line that ends inside one leaves comments.depth above 0. A "$"
/// statement is read as any other then.
/// Linear in the bytes read; it is inlined into each of its few callers, so
/// that its state stays in registers while the candidates are visited.
template <StringRules rules = StringRules::Plain, typename Candidates, typename IsDelimiter,
          typename Comments = NoBlockComments>
TAVLO_ALWAYS_INLINE inline StatementReach ReadStatement(std::string_view line, std::size_t start,
                                                                   std::size_t lead, const Candidates& candidates,
                                                                   const IsDelimiter& isDelimiter,
                                                                   Comments&& comments = Comments()) {
  constexpr bool kBlocks = std::remove_reference_t<Comments>::kRead;
  const std::size_t n = line.size();
  const std::size_t first = start + lead;
  StatementReach reach;
  reach.lead = lead;
  reach.end = n;
  if constexpr (!kBlocks) {
    if (first < n && line[first] == '$') return reach;
  }
  bool inString = false;
  bool afterThen = false;
  [[maybe_unused]] bool escaped = false;                          // the string holds escapes
  [[maybe_unused]] std::size_t opened = 0;                        // where its opening quote stands
  [[maybe_unused]] std::size_t doubled = std::string_view::npos;  // the second quote of a pair in it
  [[maybe_unused]] std::size_t pairEnd = first;                   // past the last "/'" or "'/" read
  const std::size_t stop = candidates.Scan(line, first, [&](std::size_t i) TAVLO_ALWAYS_INLINE {
    const char c = line[i];
    if constexpr (kBlocks) {
      // Each pair holds an apostrophe, which the candidates offer. No
      // string is open inside a comment.
      if (c == '\'' && !inString && i > pairEnd && line[i - 1] == '/') {
        ++comments.depth;
        pairEnd = i + 1;
        comments.Opened(i - 1);
        return true;
      }
      if (comments.depth > 0) {
        if (c == '\'' && i + 1 < n && line[i + 1] == '/') {
          --comments.depth;
          pairEnd = i + 2;
          comments.Closed(i);
        }
        return true;
      }
    }
    if ((c == 'N' || c == 'n') && i >= start + 3 && EndsThenAt(line, i)) {
      afterThen = true;
      return true;
    }
    if (inString) {
      if (c == '"') {
        if constexpr (rules == StringRules::Escapes) {
          if (escaped) {
            if (i == doubled || IsEscapedQuote(line, i, opened)) return true;
            if (i + 1 < n && line[i + 1] == '"') {
              doubled = i + 1;
              return true;
            }
          }
        }
        inString = false;
      }
      return true;
    }
    if (c == '"') {
      inString = true;
      if constexpr (rules == StringRules::Escapes) {
        escaped = OpensEscapedString(line, i, start);
        opened = i;
      }
      return true;
    }
    if (c == '\'') {
      reach.comment = i;
      return false;
    }
    if ((c == 'M' || c == 'm') && i >= start + 2 && IsRemAt(line, i - 2, start)) {
      reach.comment = i - 2;
      return false;
    }
    return afterThen || !isDelimiter(c);
  });
  if (reach.comment == std::string_view::npos) {
    reach.end = stop;
    reach.openString = inString;
  }
  return reach;
}

/// The number of blanks that line[start...] begins with.
inline std::size_t LeadingBlanks(std::string_view line, std::size_t start) {
  return vector_scan::LeadingBlanks(line, start);
}

/// The same, counting the blanks first.
template <StringRules rules = StringRules::Plain, typename Candidates, typename IsDelimiter>
inline StatementReach ReadStatement(std::string_view line, std::size_t start, const Candidates& candidates,
                                    const IsDelimiter& isDelimiter) {
  return ReadStatement<rules>(line, start, LeadingBlanks(line, start), candidates, isDelimiter);
}

/// The delimiter tests of the common cuts.
struct IsColon {
  bool operator()(char c) const { return c == ':'; }
};
struct NoDelimiter {
  bool operator()(char) const { return false; }
};

/// The code and comment, each trimmed of blanks, of the statement
/// line[start, end) that begins with `lead` blanks and whose comment begins
/// at `comment` (npos for none). The blanks between code and comment go with
/// neither; a statement of blanks before its comment has no code. When
/// `openString`, the statement ends inside a string that runs to the end of
/// its line, and the blanks there are the string's: the code keeps them
/// (`A$ = "   ` is a string of three blanks).
inline CodeAndComment PartsOf(std::string_view line, std::size_t start, std::size_t end, std::size_t lead,
                              std::size_t comment, bool openString = false) {
  const char* bytes = line.data();
  auto trimmedEnd = [bytes](std::size_t from, std::size_t to) {
    while (to > from && IsBlank(bytes[to - 1])) --to;
    return to;
  };
  CodeAndComment parts;
  if (comment == std::string_view::npos) {
    const std::size_t codeEnd = openString ? end : trimmedEnd(start + lead, end);
    parts.code = std::string_view(bytes + start + lead, codeEnd - start - lead);
  } else {
    const std::size_t codeEnd = trimmedEnd(start, comment);
    if (codeEnd > start) parts.code = std::string_view(bytes + start + lead, codeEnd - start - lead);
    parts.comment = std::string_view(bytes + comment, trimmedEnd(comment, end) - comment);
  }
  return parts;
}

/// The same for a statement that ReadStatement read from `start`.
inline CodeAndComment PartsOf(std::string_view line, std::size_t start, const StatementReach& reach) {
  return PartsOf(line, start, reach.end, reach.lead, reach.comment, reach.openString);
}

}  // namespace tavlo
