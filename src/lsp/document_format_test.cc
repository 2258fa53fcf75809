#include "lsp/document_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "engine/format_module.h"
#include "lsp/editor_lines.h"
#include "module_generator.h"

namespace tavlo {
namespace {

// The filter's output with its marker lines taken out.
std::string WithoutMarkers(const std::string& text) {
  std::string out;
  for (std::string_view line : EditorLines(text)) {
    // Compared without its line end but appended with it, so the kept lines stay byte for byte as
    // the filter wrote them.
    if (WithoutLineEnd(line) != kNestingMarker) out.append(line);
  }
  return out;
}

std::string Apply(std::string_view before, const std::vector<LineEdit>& edits) {
  const std::vector<std::string_view> lines = EditorLines(before);
  std::string out;
  std::size_t line = 0;
  for (const LineEdit& edit : edits) {
    for (; line < edit.firstLine; ++line) out.append(lines[line]);
    out.append(edit.newText);
    line = edit.endLine;
  }
  for (; line < lines.size(); ++line) out.append(lines[line]);
  return out;
}

struct Module {
  std::string source;
  bool stable = true;  // a second run changes nothing
};

std::vector<Module> Modules() {
  std::vector<Module> modules;
  for (const auto& entry : std::filesystem::directory_iterator(TAVLO_TEST_DATA)) {
    if (entry.path().extension() == ".BAS") modules.push_back({testing_support::ReadFile(entry.path().string())});
  }
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    // The remainder runs through 0, 1 and 2, so the 30 seeds use each of the three module ends ten
    // times.
    const auto end = static_cast<testing_support::ModuleEnd>(seed % 3);
    const testing_support::GeneratedModule module = testing_support::GenerateModule(seed, FormatSettings{}, 300, end);
    modules.push_back({module.source, true});
  }
  return modules;
}

TEST(DocumentFormatTest, IsTheFilterWithoutItsMarkersAndKeepsWhatFollowsACtrlZ) {
  for (const auto& [module, stable] : Modules()) {
    const DocumentFormat format = FormatDocument(module, FormatSettings{});
    ASSERT_TRUE(format.formatted);
    const std::size_t ctrlZ = std::min(module.find('\x1A'), module.size());
    // The expected text is built separately: the module formatter sees only the bytes before the
    // Ctrl-Z, and the rest is joined on unchanged.
    EXPECT_EQ(format.text, WithoutMarkers(FormatModuleText(module.substr(0, ctrlZ), FormatSettings{})) + module.substr(ctrlZ));
    // This holds for a buffer that is formatted already as well: it gives no edits, and Apply then
    // returns the module itself.
    EXPECT_EQ(Apply(module, DocumentEdits(module, format)), format.text);
    // Formatted once, it gives no edit.
    if (!stable) continue;
    const DocumentFormat again = FormatDocument(format.text, FormatSettings{});
    EXPECT_EQ(DocumentEdits(format.text, again), std::vector<LineEdit>{});
  }
}

std::string RangeResult(const std::string& module, std::size_t first, std::size_t last);

// A UTF-8 byte order mark at the buffer's start stays in front of its first
// line, which is laid out without it, also in a range of that line; one of
// nothing else, or before a Ctrl-Z, is kept as it is. UTF-16 text, by its
// mark's bytes or by the two characters an editor that read it as 8-bit
// text shows for them, is not re-indented.
TEST(DocumentFormatTest, ByteOrderMarks) {
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    std::string document;
    std::string want;
  };
  const Case cases[] = {
      {mark + "  sub main\nprint 1\nend sub\n", mark + "        sub main\n           print 1\n        end sub\n"},
      {mark + "NEXT\r\nx = 1", mark + "     NEXT\r\n        x = 1\r\n"},
      {mark, mark},
      {mark + "\x1a tail", mark + "\x1a tail"},
      {"x\n" + mark + "y\n", "        x\n        " + mark + "y\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const DocumentFormat format = FormatDocument(c.document, FormatSettings{});
    ASSERT_TRUE(format.formatted);
    EXPECT_EQ(format.text, c.want);
    EXPECT_EQ(Apply(c.document, DocumentEdits(c.document, format)), c.want);
    EXPECT_EQ(DocumentEdits(format.text, FormatDocument(format.text, FormatSettings{})), std::vector<LineEdit>{});
  }
  EXPECT_EQ(RangeResult(mark + "SUB a\nx = 1\nEND SUB\n", 0, 0), mark + "        SUB a\n");
  EXPECT_EQ(RangeResult(mark + "SUB a\nx = 1\nEND SUB\n", 1, 1), "           x = 1\n");
  // A buffer of nothing but the mark has no line to re-indent.
  for (const std::string& document : {mark, mark + "\x1a tail"}) {
    EXPECT_EQ(RangeEdits(document, FormatDocument(document, FormatSettings{}), 0, 0), std::vector<LineEdit>{});
  }
  const std::string nul(1, '\0');
  for (const std::string& document : {"\xFF\xFE" "x" + nul + "\n" + nul, std::string("\xFE\xFF"),
                                      "\xC3\xBF\xC3\xBE" "x" + nul, "\xC3\xBE\xC3\xBF" + nul + "x"}) {
    SCOPED_TRACE(testing::PrintToString(document));
    const DocumentFormat format = FormatDocument(document, FormatSettings{});
    EXPECT_FALSE(format.formatted);
    EXPECT_EQ(format.problems,
              (std::vector<LineProblem>{{1, "the buffer is UTF-16 text: save it as UTF-8 or as 8-bit text"}}));
    EXPECT_EQ(DocumentEdits(document, format), std::vector<LineEdit>{});
  }
}

// The markers the loop adds stay out of the buffer, but an old one that the
// loop keeps stays in it: after a continued line, where the line after it
// would otherwise join the statement, and between lines kept as they stand.
TEST(DocumentFormatTest, KeepsTheOldMarkersTheLoopKeeps) {
  const std::string marker(kNestingMarker);
  struct Case {
    std::string source;
    Dialect dialect;
    std::string want;
  };
  const Case cases[] = {
      {"PRINT \"a\"; _\n" + marker + "\nPRINT \"b\"\n", Dialect::Qb64,
       "        PRINT \"a\"; _\n" + marker + "\n        PRINT \"b\"\n"},
      {"NEXT\nFor i = 1 To 2 _\n" + marker + "\n", Dialect::Fb, "     NEXT\n        For i = 1 To 2 _\n" + marker + "\n"},
      {"' tavlo: off\n" + marker + "\n' tavlo: on\nNEXT\n", Dialect::Qb,
       "' tavlo: off\n" + marker + "\n' tavlo: on\n     NEXT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    FormatSettings settings;
    settings.dialect = c.dialect;
    const DocumentFormat format = FormatDocument(c.source, settings);
    ASSERT_TRUE(format.formatted);
    EXPECT_EQ(format.text, c.want);
    EXPECT_EQ(FormatDocument(format.text, settings).text, format.text);
  }
}

TEST(DocumentFormatTest, FollowsTheSettings) {
  // DO stands after 2 + 4 = 6 blanks, and the line inside the loop 4 further in, at 10.
  const DocumentFormat format = FormatDocument("DO\nx = 1\nLOOP\n", FormatSettings{2, 4});
  EXPECT_EQ(format.text, "      DO\n          x = 1\n      LOOP\n");
}

TEST(DocumentFormatTest, AnOutputTooLargeIsNotMade) {
  const DocumentFormat format = FormatDocument("x\nx\nx\nx\n", FormatSettings{100, 3}, 250);
  EXPECT_FALSE(format.formatted);
  EXPECT_EQ(format.problems,
            (std::vector<LineProblem>{{3, "the re-indented buffer would be larger than 250 bytes: it is not re-indented"}}));
}

// The lines first..last after range formatting, and a check that no other
// line moved.
std::string RangeResult(const std::string& module, std::size_t first, std::size_t last) {
  const DocumentFormat format = FormatDocument(module, FormatSettings{});
  const std::optional<std::vector<LineEdit>> edits = RangeEdits(module, format, first, last);
  EXPECT_TRUE(edits.has_value());
  // ASSERT_TRUE works only in functions returning void, so the failure is recorded above and this
  // return keeps the empty optional from being read.
  if (!edits) return {};
  for (const LineEdit& edit : *edits) {
    EXPECT_GE(edit.firstLine, first);
    // endLine is exclusive, so an edit that reaches the last line of the range ends at last + 1.
    EXPECT_LE(edit.endLine, last + 1);
  }
  const std::string after = Apply(module, *edits);
  const std::vector<std::string_view> lines = EditorLines(module);
  std::string prefix, suffix;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i < first) prefix.append(lines[i]);
    if (i > last) suffix.append(lines[i]);
  }
  EXPECT_TRUE(std::string_view(after).starts_with(prefix));
  EXPECT_TRUE(std::string_view(after).ends_with(suffix));
  // With the untouched source lines cut off at both ends, what is left is the range's new text,
  // which may have more lines than the range had.
  return after.substr(prefix.size(), after.size() - prefix.size() - suffix.size());
}

TEST(DocumentFormatTest, ARangeIsIndentedAsInTheWholeDocument) {
  struct Case {
    std::string module;
    std::size_t first, last;
    std::string want;
  };
  const Case cases[] = {
      {"SUB a\nFOR i = 1 TO 2: PRINT i\nNEXT\nEND SUB\n", 2, 2, "           NEXT\n"},
      {"SUB a\nFOR i = 1 TO 2: PRINT i\nNEXT\nEND SUB\n", 1, 1, "           FOR i = 1 TO 2\n              PRINT i\n"},
      {"SUB a\nFOR i = 1 TO 2: PRINT i\nNEXT\nEND SUB\n", 0, 0, "        SUB a\n"},
      {"x = 1\r\n100 y = 2: z\r\n", 1, 1, " 100 \r\n        y = 2\r\n        z\r\n"},
      {"NEXT\nx = 1\n", 0, 1, "     NEXT\n        x = 1\n"},  // the marker stays out
      {"DO\nx = 1\n", 1, 1, "           x = 1\n"},
      {"        x = 1\n", 0, 0, "        x = 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    EXPECT_EQ(RangeResult(c.module, c.first, c.last), c.want);
  }
}

// Every range of small modules: the lines of a range are those of the
// whole buffer, so the ranges of any cut of the buffer into pieces
// make up its whole output.
TEST(DocumentFormatTest, EveryRangeOfSmallModulesMakesUpTheWholeDocument) {
  std::vector<std::string> modules = {
      "SUB a\nFOR i = 1 TO 2: PRINT i: NEXT\nEND SUB\nx = 1 ' c\nTop: y = 2\n",
      "NEXT\r\nDO\r\n10 20 PRINT: LOOP\r\n' note\r\nWHILE x\r\n",
      "IF a THEN\n  b\nELSE\n  c: END IF\n\n" + std::string(kNestingMarker) + "\nSELECT CASE x\nCASE 1\nEND SELECT",
  };
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    modules.push_back(testing_support::GenerateModule(seed, FormatSettings{}, 12, testing_support::ModuleEnd::Closed,
                                                      testing_support::Endings::CrLf)
                          .source);
  }
  for (const std::string& module : modules) {
    SCOPED_TRACE(module);
    const std::string whole = FormatDocument(module, FormatSettings{}).text;
    const std::size_t n = EditorLines(module).size();
    ASSERT_GT(n, 2u);
    std::vector<std::string> single(n);
    // Each line is formatted as a range of its own; these pieces are what the longer ranges are
    // compared with.
    for (std::size_t i = 0; i < n; ++i) single[i] = RangeResult(module, i, i);
    for (std::size_t first = 0; first < n; ++first) {
      std::string joined;
      for (std::size_t last = first; last < n; ++last) {
        // `joined` grows by one line per step, so it holds the pieces first to last when it is
        // compared. Starting from 0, it ends up holding every line, which must equal the whole
        // output.
        joined += single[last];
        EXPECT_EQ(RangeResult(module, first, last), joined) << first << ".." << last;
      }
      if (first == 0) {
        EXPECT_EQ(joined, whole);
      }
    }
    // A range of the formatted buffer gives no edit.
    const DocumentFormat again = FormatDocument(whole, FormatSettings{});
    // For the last two lines, first + 2 lies past the end, so this also runs RangeEdits with a
    // last line it has to bring back.
    for (std::size_t first = 0; first < EditorLines(whole).size(); ++first) {
      EXPECT_EQ(RangeEdits(whole, again, first, first + 2), std::vector<LineEdit>{});
    }
  }
}

TEST(DocumentFormatTest, ARangeNeedsSourceLinesThatAreEditorLines) {
  // The first module has a lone LF among CR LF ends, the second a lone CR among LF ends. A range
  // is refused for both, while edits for the whole document are still given, as they need no match
  // between source and editor lines.
  for (const std::string module : {"a\r\nb\nc\r\n", "a\nb\rc\n"}) {
    const DocumentFormat format = FormatDocument(module, FormatSettings{});
    EXPECT_FALSE(format.sourceLinesAreEditorLines) << module;
    EXPECT_EQ(RangeEdits(module, format, 0, 0), std::nullopt);
    EXPECT_NE(DocumentEdits(module, format), std::vector<LineEdit>{});
  }
  const std::string tail = "x\r\n\x1A" "rubbish\r\nmore\r\n";
  const DocumentFormat format = FormatDocument(tail, FormatSettings{});
  EXPECT_TRUE(format.sourceLinesAreEditorLines);
  EXPECT_EQ(format.text, "        x\r\n\x1A" "rubbish\r\nmore\r\n");
  EXPECT_EQ(RangeEdits(tail, format, 1, 2), std::vector<LineEdit>{});
}

}  // namespace
}  // namespace tavlo
