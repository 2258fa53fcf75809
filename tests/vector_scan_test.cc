// The 16-byte scans are written once over a set of lane operations, which
// come as SSE2 instructions and as their scalar twin. These tests hold each
// scan, on both sets where the machine has both (and on the twin alone where
// it has not), to the same bytes read one at a time: every length from 0 to
// 64, every place of the text within an aligned block, every byte value, and
// random mixes of the bytes each scan looks for. Each text ends where its
// allocation ends, so that a load past it is caught under the address
// sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_reader.h"
#include "engine/output_guard.h"
#include "format/statement_lexer.h"
#include "random.h"
#include "text/byte_set.h"
#include "text/vector_scan.h"

namespace tavlo {
namespace {

namespace vs = vector_scan;

// A copy of `bytes` placed `offset` bytes into a block allocated for just
// them: nothing lies behind the text.
class Placed {
 public:
  Placed(std::string_view bytes, std::size_t offset) : block_(new char[offset + bytes.size()]) {
    std::copy(bytes.begin(), bytes.end(), block_.get() + offset);
    text_ = std::string_view(block_.get() + offset, bytes.size());
  }
  std::string_view text() const { return text_; }

 private:
  std::unique_ptr<char[]> block_;
  std::string_view text_;
};

// Texts of every length up to 64, of bytes drawn from `alphabet` mostly and
// from all 256 more and more often; and every byte value at every place of
// texts of the lengths around the loads' sizes, among bytes of the alphabet.
struct Text {
  std::string bytes;
  std::size_t offset;  // within a block of 16, or kEveryOffset
};
constexpr std::size_t kEveryOffset = 16;

std::vector<Text> Texts(std::string_view alphabet) {
  testing_support::Random random(alphabet.size() * 977 + 5);
  std::vector<Text> texts;
  for (std::size_t n = 0; n <= 64; ++n) {
    for (unsigned round = 0; round < 12; ++round) {
      std::string text;
      for (std::size_t i = 0; i < n; ++i) {
        text += random.Chance(round * 8) ? static_cast<char>(random.Below(256)) : alphabet[random.Below(alphabet.size())];
      }
      texts.push_back({text, kEveryOffset});
    }
  }
  for (const std::size_t n : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 33u}) {
    for (int c = 0; c < 256; ++c) {
      for (std::size_t at = 0; at < n; ++at) {
        std::string text(n, alphabet[random.Below(alphabet.size())]);
        text[at] = static_cast<char>(c);
        texts.push_back({text, static_cast<std::size_t>(c + at) % 16});
      }
    }
  }
  return texts;
}

// Runs `check(text)` on every text, the random ones placed at every offset
// within a block of 16 (a few offsets for the longer ones, to keep the run
// short), those of one byte value at the offset they name.
template <typename Check>
void ForEachPlaced(std::string_view alphabet, const Check& check) {
  for (const auto& [bytes, at] : Texts(alphabet)) {
    const std::size_t first = at == kEveryOffset ? 0 : at;
    const std::size_t last = at == kEveryOffset ? 15 : at;
    for (std::size_t offset = first; offset <= last; offset += bytes.size() <= 20 ? 1 : 5) {
      const Placed placed(bytes, offset);
      SCOPED_TRACE(testing::Message() << testing::PrintToString(bytes) << " at offset " << offset);
      check(placed.text());
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// The bases the scans load from: 0 for a text shorter than 16, any
// position of a longer one.
std::vector<std::size_t> Bases(std::size_t n) {
  std::vector<std::size_t> bases{0};
  for (std::size_t base = 1; n >= 16 && base < n; ++base) bases.push_back(base);
  return bases;
}

// The bits of text[base, base + 16) that `match` takes byte by byte.
template <typename Match>
unsigned ByteMask(std::string_view text, std::size_t base, const Match& match) {
  unsigned mask = 0;
  for (std::size_t i = base; i < text.size() && i < base + 16; ++i) {
    if (match.Byte(text[i])) mask |= 1u << (i - base);
  }
  return mask;
}

// A matcher of bytes each taken alone must give, on the lanes `L`, the
// mask of the bytes one by one.
template <typename L, typename Match>
void ExpectByteMasks(const char* name, const Match& match, std::string_view alphabet) {
  SCOPED_TRACE(name);
  ForEachPlaced(alphabet, [&](std::string_view text) {
    for (const std::size_t base : Bases(text.size())) {
      ASSERT_EQ(vs::MaskAt<L>(text.data(), text.size(), base, match), ByteMask(text, base, match)) << "base " << base;
    }
  });
}

template <typename L>
void ExpectByteMasksOnLanes() {
  ExpectByteMasks<L>("blanks", vs::Blanks{}, " \ta");
  ExpectByteMasks<L>("spaces", vs::Spaces{}, " \ta");
  ExpectByteMasks<L>("reading specials", ReadingSpecials{}, std::string_view("\r\n\0\x1a" "a", 5));
  ExpectByteMasks<L>("passed over", guard_bytes::PassedOver{}, std::string_view(" \t:\0a", 5));
  ExpectByteMasks<L>("a set of four", vs::SetMatch<L>("\r\n\"'"), "\r\n\"'x");
  ExpectByteMasks<L>("a set of eight", vs::SetMatch<L>("\"':NnMm,"), "\"':NnMm,x");
  ExpectByteMasks<L>("a set of one", vs::SetMatch<L>(std::string_view("\0", 1)), std::string_view("\0x", 2));
}

TEST(VectorScanTest, ByteMatchersMaskTheBytesOneByOne) {
  ExpectByteMasksOnLanes<vs::ScalarLanes>();
#if defined(__SSE2__)
  ExpectByteMasksOnLanes<vs::Sse2Lanes>();
#endif
}

char Folded(char c) { return static_cast<char>(c & 0xDF); }

// The colon cut's candidates must offer every quote, apostrophe and colon,
// every N that ends THEN and every M that ends REM (in any case), and no
// byte outside the cut's byte set.
template <typename L>
void ExpectColonCandidates() {
  const ColonCandidates::Match match;
  ForEachPlaced("\"':TtHhEeNnRrMm x", [&](std::string_view text) {
    for (const std::size_t base : Bases(text.size())) {
      const unsigned mask = vs::MaskAt<L>(text.data(), text.size(), base, match);
      for (std::size_t i = base; i < text.size() && i < base + 16; ++i) {
        const char c = text[i];
        const bool then = Folded(c) == 'N' && i >= 3 && Folded(text[i - 3]) == 'T' && Folded(text[i - 2]) == 'H' &&
                          Folded(text[i - 1]) == 'E';
        const bool rem = Folded(c) == 'M' && i >= 2 && Folded(text[i - 2]) == 'R' && Folded(text[i - 1]) == 'E';
        const bool offered = (mask >> (i - base) & 1u) != 0;
        if (c == '"' || c == '\'' || c == ':' || then || rem) {
          ASSERT_TRUE(offered) << "base " << base << " at " << i;
        }
        if (!match.Byte(c)) {
          ASSERT_FALSE(offered) << "base " << base << " at " << i;
        }
      }
      ASSERT_EQ(mask >> std::min<std::size_t>(16, text.size() - base), 0u) << "base " << base;
    }
  });
}

TEST(VectorScanTest, ColonCandidatesOfferEveryByteThatDecides) {
  ExpectColonCandidates<vs::ScalarLanes>();
#if defined(__SSE2__)
  ExpectColonCandidates<vs::Sse2Lanes>();
#endif
}

#if defined(__SSE2__)
// Where a keyword's letters lie outside a load the twins must still agree
// bit for bit, as the reader visits what they offer.
TEST(VectorScanTest, ColonCandidatesOfTheTwinsAreTheSame) {
  const ColonCandidates::Match match;
  ForEachPlaced("\"':TtHhEeNnRrMm x", [&](std::string_view text) {
    for (const std::size_t base : Bases(text.size())) {
      ASSERT_EQ(vs::MaskAt<vs::Sse2Lanes>(text.data(), text.size(), base, match),
                vs::MaskAt<vs::ScalarLanes>(text.data(), text.size(), base, match))
          << "base " << base;
    }
  });
}
#endif

// ScanMatches visits the matching positions from `from` on, in order, and
// stops where the visitor says so.
template <typename L>
void ExpectScans() {
  const vs::SetMatch<L> match(":,\n");
  ForEachPlaced(":,\nab", [&](std::string_view text) {
    for (std::size_t from = 0; from <= text.size() + 1; ++from) {
      std::vector<std::size_t> expected;
      for (std::size_t i = from; i < text.size(); ++i) {
        if (match.Byte(text[i])) expected.push_back(i);
      }
      std::vector<std::size_t> visited;
      auto all = [&](std::size_t i) {
        visited.push_back(i);
        return true;
      };
      ASSERT_EQ(vs::ScanMatches<L>(text, from, match, all), text.size()) << "from " << from;
      ASSERT_EQ(visited, expected) << "from " << from;
      if (expected.size() >= 2) {
        std::size_t count = 0;
        auto two = [&](std::size_t) { return ++count < 2; };
        ASSERT_EQ(vs::ScanMatches<L>(text, from, match, two), expected[1]) << "from " << from;
      }
    }
  });
}

TEST(VectorScanTest, ScansVisitTheMatchesInOrderAndStopWhenTold) {
  ExpectScans<vs::ScalarLanes>();
#if defined(__SSE2__)
  ExpectScans<vs::Sse2Lanes>();
#endif
}

// The blank skipper and the count of spaces give the run that the bytes
// give, from every start.
template <typename L>
void ExpectCounts() {
  ForEachPlaced(" \t x", [&](std::string_view text) {
    for (std::size_t start = 0; start <= text.size() + 1; ++start) {
      std::size_t blanks = start, spaces = start;
      while (blanks < text.size() && (text[blanks] == ' ' || text[blanks] == '\t')) ++blanks;
      while (spaces < text.size() && text[spaces] == ' ') ++spaces;
      const bool past = start >= text.size();
      ASSERT_EQ(vs::LeadingBlanks<L>(text, start), past ? 0 : blanks - start) << "start " << start;
      ASSERT_EQ(vs::CountMatching<L>(text, start, vs::Spaces{}), past ? 0 : spaces - start) << "start " << start;
    }
  });
}

TEST(VectorScanTest, CountsOfBlanksAreTheRunsOfTheBytes) {
  ExpectCounts<vs::ScalarLanes>();
#if defined(__SSE2__)
  ExpectCounts<vs::Sse2Lanes>();
#endif
}

// EqualPrefix finds the first byte that differs, wherever it lies, and the
// whole length where none does.
template <typename L>
void ExpectEqualPrefixes() {
  ForEachPlaced("ab", [&](std::string_view text) {
    std::string other(text);
    const Placed same(other, 3);
    ASSERT_EQ(vs::EqualPrefix<L>(text.data(), same.text().data(), text.size()), text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
      std::string changed(text);
      changed[at] = static_cast<char>(changed[at] ^ (1 << (at % 8)));
      const Placed placed(changed, at % 16);
      ASSERT_EQ(vs::EqualPrefix<L>(text.data(), placed.text().data(), text.size()), at);
    }
  });
}

TEST(VectorScanTest, EqualPrefixEndsAtTheFirstByteThatDiffers) {
  ExpectEqualPrefixes<vs::ScalarLanes>();
#if defined(__SSE2__)
  ExpectEqualPrefixes<vs::Sse2Lanes>();
#endif
}

// The guard's test of a run of blanks, colons and NUL agrees with the bytes
// for every run of every text.
template <typename L>
void ExpectPassedOverRuns() {
  ForEachPlaced(std::string_view(" \t:\0\0x", 6), [&](std::string_view text) {
    for (std::size_t at = 0; at <= text.size(); ++at) {
      for (std::size_t size = 0; at + size <= text.size(); ++size) {
        bool all = true;
        for (std::size_t i = at; i < at + size; ++i) all = all && guard_bytes::IsPassedOver(text[i]);
        ASSERT_EQ(guard_bytes::AllPassedOver<L>(text.data(), text.size(), at, size), all)
            << "at " << at << " size " << size;
      }
    }
  });
}

TEST(VectorScanTest, RunsPassedOverAreThoseOfTheBytes) {
  ExpectPassedOverRuns<vs::ScalarLanes>();
#if defined(__SSE2__)
  ExpectPassedOverRuns<vs::Sse2Lanes>();
#endif
}

}  // namespace
}  // namespace tavlo
