#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "format/code_comment.h"
#include "format/lexing.h"
#include "text/byte_set.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  __attribute__((always_inline)) std::size_t Scan(std::string_view line, std::size_t from, Visit&& visit) const {
    const std::size_t n = line.size();
    if (from >= n) return n;
#if defined(__SSE2__)
    const char* p = line.data();
    if (n < 16) {
      for (unsigned mask = At(p, n, 0) & (~0u << from); mask != 0; mask &= mask - 1) {
        const std::size_t i = static_cast<std::size_t>(__builtin_ctz(mask));
        if (!visit(i)) return i;
      }
      return n;
    }
    // Each block of 16 bytes is loaded once and its candidates taken in
    // order off its mask.
    for (std::size_t base = from; base < n; base += 16) {
      for (unsigned mask = At(p, n, base); mask != 0; mask &= mask - 1) {
        const std::size_t i = base + static_cast<std::size_t>(__builtin_ctz(mask));
        if (!visit(i)) return i;
      }
    }
    return n;
#else
    return Bytes().Scan(line, from, visit);
#endif
  }

 private:
#if defined(__SSE2__)
  // The candidates among the 16 bytes from `base` on of a line of `n` bytes,
  // less those at `n` and beyond; `base` is 0 when the line is shorter than
  // 16 bytes.
  __attribute__((always_inline)) static unsigned At(const char* p, std::size_t n, std::size_t base) {
    if (base + 16 <= n) return Events<kOneRun>(Load(p + base));
    if (n >= 16) return Events<kOneRun>(Load(p + n - 16)) >> (base - (n - 16));  // the last 16, less those before base
    if (n >= 8) {
      // Bytes 0 to 7 and the last eight, less the bits of their overlap.
      const unsigned both = Events<kTwoRuns>(_mm_unpacklo_epi64(Load8(p), Load8(p + n - 8)));
      return (both & 0xFFu) | ((both >> 8) << (n - 8));
    }
    unsigned mask = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = p[i];
      const char folded = static_cast<char>(c & 0xDF);
      if (c == '"' || c == '\'' || c == ':' || folded == 'N' || folded == 'M') mask |= 1u << i;
    }
    return mask;
  }

  // Where the runs of bytes loaded together begin: there the bytes before
  // lie outside the load, and a keyword's end is offered whatever comes
  // before. `kOneRun` for 16 bytes in a row; `kTwoRuns` for two runs of
  // eight (the first eight bytes and the last eight of a shorter line).
  enum Runs { kOneRun, kTwoRuns };

  // The candidates among the 16 bytes of `x`, a bit for each. Keywords'
  // ends are found with the bytes shifted within the register, so that the
  // whole mask comes out in one move.
  template <Runs runs>
  static unsigned Events(__m128i x) {
    auto is = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    // The bytes `back` places before each byte, where that is outside the
    // run it stands in: all ones there, so that any byte matches.
    auto outside = [](int back) {
      const long long low = static_cast<long long>(~0ull >> (64 - 8 * back));
      return runs == kOneRun ? _mm_set_epi64x(0, low) : _mm_set_epi64x(low, low);
    };
    // A letter's upper case; no other byte becomes one.
    const __m128i folded = _mm_and_si128(x, _mm_set1_epi8(static_cast<char>(0xDF)));
    const __m128i marks = _mm_or_si128(_mm_or_si128(is(x, '"'), is(x, '\'')), is(x, ':'));
    const __m128i e1 = _mm_or_si128(_mm_slli_si128(is(folded, 'E'), 1), outside(1));
    const __m128i two = outside(2);
    const __m128i thenEnds =
        _mm_and_si128(_mm_and_si128(is(folded, 'N'), e1),
                      _mm_and_si128(_mm_or_si128(_mm_slli_si128(is(folded, 'H'), 2), two),
                                    _mm_or_si128(_mm_slli_si128(is(folded, 'T'), 3), outside(3))));
    const __m128i remEnds =
        _mm_and_si128(_mm_and_si128(is(folded, 'M'), e1), _mm_or_si128(_mm_slli_si128(is(folded, 'R'), 2), two));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(marks, _mm_or_si128(thenEnds, remEnds))));
  }

  static __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static __m128i Load8(const char* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
#else
  // Made on first use rather than at start-up, so that code run while other
  // files are still being initialised (a test's constants) finds it ready.
  static const ByteSet& Bytes() {
    static const ByteSet bytes("\"':NnMm");
    return bytes;
  }
#endif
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
__attribute__((always_inline)) inline StatementReach ReadStatement(std::string_view line, std::size_t start,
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
  const std::size_t stop = candidates.Scan(line, first, [&](std::size_t i) __attribute__((always_inline)) {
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

/// The number of blanks that line[start...] begins with. An indented line
/// begins with many, looked at 16 at a time where the machine can.
inline std::size_t LeadingBlanks(std::string_view line, std::size_t start) {
  std::size_t i = start;
  const std::size_t n = line.size();
  if (i >= n) return 0;
#if defined(__SSE2__)
  const char* p = line.data();
  const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
  // The bytes of `x` that are not blanks, a bit for each.
  auto others = [&](__m128i x) {
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, space), _mm_cmpeq_epi8(x, tab))));
  };
  for (; i + 16 <= n; i += 16) {
    const unsigned found = others(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))) & 0xFFFFu;
    if (found != 0) return i + static_cast<std::size_t>(__builtin_ctz(found)) - start;
  }
  // The rest, in the last 16 or 8 bytes of the line, which may overlap
  // those looked at already but lie in it: no loop over the bytes of a
  // short line, which would end where the branch is mispredicted. The bits
  // of the bytes before i are shifted off.
  auto load8 = [p](std::size_t at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + at)); };
  if (n >= 16) {
    if (i == n) return n - start;
    const std::size_t from = n - 16;  // i is past it
    const unsigned found =
        (others(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from))) & 0xFFFFu) >> (i - from);
    return (found == 0 ? n : i + static_cast<std::size_t>(__builtin_ctz(found))) - start;
  }
  if (n - i >= 8) {
    const unsigned found = others(load8(i)) & 0xFFu;
    if (found != 0) return i + static_cast<std::size_t>(__builtin_ctz(found)) - start;
    i += 8;
  }
  if (n >= 8) {
    if (i == n) return n - start;
    const std::size_t from = n - 8;  // i is past it
    const unsigned found = (others(load8(from)) & 0xFFu) >> (i - from);
    return (found == 0 ? n : i + static_cast<std::size_t>(__builtin_ctz(found))) - start;
  }
#endif
  while (i < n && IsBlank(line[i])) ++i;
  return i - start;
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
