// Properties of re-indenting that hold for every module: nothing but layout
// is lost, a second run changes nothing, and every statement stands in the
// column its nesting gives. They
// are checked over the fixtures and over modules generated from seeds.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "binary_runner.h"
#include "engine/format_module.h"
#include "engine/guarded_format.h"
#include "engine/line_loop.h"
#include "lsp/document_format.h"
#include "module_generator.h"
#include "platform/in_memory.h"
#include "random.h"
#include "text/runtime_error.h"
#include "layout_lines.h"

namespace tavlo {
namespace {

using testing_support::Endings;
using testing_support::GeneratedModule;
using testing_support::GenerateModule;
using testing_support::ModuleEnd;

bool IsDropped(char c) { return c == ' ' || c == '\t' || c == ':' || c == '\r' || c == '\n'; }

// The lines of a work file, without their line ends.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// The work file less its marker lines, blanks, colons and line ends.
std::string OutputEssence(std::string_view work) {
  std::string kept;
  for (const std::string& line : Lines(work)) {
    if (line == kNestingMarker) continue;
    for (char c : line) {
      if (!IsDropped(c)) kept += c;
    }
  }
  return kept;
}

// A byte of the source that must reach the work file, and whether it may be
// missing there: a leading zero of a number that begins a statement.
struct Kept {
  char c;
  bool mayGo;
};

// The source less blanks, colons, line ends, NUL bytes, marker lines and all
// from a Ctrl-Z on. Any CR or LF counts as a line end here, as a lone CR
// ends a line in a CR LF module.
std::vector<Kept> SourceEssence(std::string_view source) {
  source = source.substr(0, source.find('\x1a'));
  std::string text;
  for (char c : source) {
    if (c != '\0') text += c;
  }
  std::vector<Kept> kept;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t");
    if (first != std::string_view::npos && line.substr(first, last - first + 1) == kNestingMarker) continue;
    bool statementStart = true;  // only blanks since the line start or a colon
    bool leadingZeros = false;   // in the zeros that begin such a number
    for (char c : line) {
      if (c == ':') {
        statementStart = true;
        continue;
      }
      if (c == ' ' || c == '\t') {
        leadingZeros = false;
        continue;
      }
      if (statementStart && c == '0') leadingZeros = true;
      kept.push_back({c, leadingZeros && c == '0'});
      if (c != '0') leadingZeros = false;
      statementStart = false;
    }
  }
  return kept;
}

// The bytes of a module from its first Ctrl-Z on, when they are more than
// Ctrl-Z and NUL padding; empty otherwise.
std::string_view KeptTail(std::string_view module) {
  const std::size_t z = module.find('\x1a');
  if (z == std::string_view::npos) return {};
  const std::string_view tail = module.substr(z);
  return tail.find_first_not_of(std::string_view("\x1a\0", 2)) == std::string_view::npos ? std::string_view() : tail;
}

// Empty when the work file keeps every byte the source must keep, in order,
// and ends with the source's bytes from its Ctrl-Z on; else where the first
// one is missing.
std::string Lost(std::string_view source, std::string_view work) {
  // No line holds a Ctrl-Z: the first one in the work file starts its tail.
  const std::string_view tail = KeptTail(source);
  if (work.substr(std::min(work.size(), work.find('\x1a'))) != tail) return "the bytes after the Ctrl-Z differ";
  work.remove_suffix(tail.size());
  const std::vector<Kept> in = SourceEssence(source);
  const std::string out = OutputEssence(work);
  std::size_t i = 0, j = 0;
  while (i < in.size()) {
    if (j < out.size() && in[i].c == out[j]) {
      ++i;
      ++j;
    } else if (in[i].mayGo) {
      ++i;
    } else {
      std::string seen;
      for (std::size_t k = i; k < in.size() && k < i + 40; ++k) seen += in[k].c;
      return "source byte " + std::to_string(i) + " of what must be kept (\"" + seen + "\") is not at byte " +
             std::to_string(j) + " of the output's (\"" + out.substr(j, 40) + "\")";
    }
  }
  if (j < out.size()) return "the output has more: \"" + out.substr(j, 40) + "\"";
  return "";
}

std::vector<std::string> FixtureModules() {
  std::vector<std::string> paths;
  for (const std::string& dir : {std::string(TAVLO_TEST_DATA), std::string(TAVLO_TEST_DATA) + "/../../examples"}) {
    if (DIR* stream = opendir(dir.c_str())) {
      while (const dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".BAS") paths.push_back(dir + "/" + name);
      }
      closedir(stream);
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

const FormatSettings kSettings[] = {{5, 3}, {1, 1}, {8, 2}, {3, 7}, {16, 4}};
constexpr Dialect kDialects[] = {Dialect::Qb, Dialect::Qb64, Dialect::Fb};

TEST(PropertyTest, CheckerFindsWhatIsLost) {
  // The checker itself: a byte dropped, a byte changed, bytes swapped, a
  // zero dropped where it does not lead a number.
  EXPECT_EQ(Lost("x = 1: y = 2\r\n", "        x = 1\r\n        y = 2\r\n"), "");
  EXPECT_EQ(Lost("00200 PRINT y\r\n", " 200 \r\n        PRINT y\r\n"), "");
  EXPECT_NE(Lost("x = 1: y = 2\r\n", "        x = 1\r\n        y =\r\n"), "");
  EXPECT_NE(Lost("x = 1\r\n", "        x = 2\r\n"), "");
  EXPECT_NE(Lost("xy\r\n", "        yx\r\n"), "");
  EXPECT_NE(Lost("PRINT 007\r\n", "        PRINT 7\r\n"), "");
  EXPECT_NE(Lost("x\r\n", "        x\r\n        z\r\n"), "");
  EXPECT_EQ(Lost("x\r\n\x1a y", "        x\r\n\x1a y"), "");
  EXPECT_EQ(Lost(std::string("x\r\n\x1a\0", 4), "        x\r\n"), "");
  EXPECT_NE(Lost("x\r\n\x1a y", "        x\r\n"), "");
  EXPECT_NE(Lost("x\r\n\x1a y", "        x\r\n\x1a z"), "");
}

TEST(PropertyTest, FixturesLoseNothingAndAreStable) {
  const std::vector<std::string> fixtures = FixtureModules();
  ASSERT_GE(fixtures.size(), 5u);
  for (const std::string& path : fixtures) {
    const std::string source = testing_support::ReadFile(path);
    for (FormatSettings settings : kSettings) for (const Dialect dialect : kDialects) {
      settings.dialect = dialect;
      SCOPED_TRACE(path + " with " + std::to_string(settings.firstTab) + " " + std::to_string(settings.indent) + " " +
                   std::string(DialectName(dialect)));
      const std::string once = FormatModuleText(source, settings);
      EXPECT_EQ(Lost(source, once), "");
      EXPECT_EQ(FormatModuleText(once, settings), once);
    }
  }
}

struct Sample {
  std::uint32_t seed;
  FormatSettings settings;
  ModuleEnd end;
};

std::vector<Sample> Samples() {
  constexpr ModuleEnd kEnds[] = {ModuleEnd::Closed, ModuleEnd::OpenLastAlone, ModuleEnd::OpenLastOfMany};
  std::vector<Sample> samples;
  for (std::uint32_t seed = 1; seed <= 600; ++seed) {
    FormatSettings settings = kSettings[seed % std::size(kSettings)];
    settings.dialect = kDialects[seed / 3 % 3];  // each dialect with each way to end
    samples.push_back({seed, settings, kEnds[seed % 3]});
  }
  return samples;
}

GeneratedModule Generate(const Sample& s) { return GenerateModule(s.seed, s.settings, 20 + s.seed % 180, s.end); }

std::string Describe(const Sample& s) {
  return "seed " + std::to_string(s.seed) + ", settings " + std::to_string(s.settings.firstTab) + " " +
         std::to_string(s.settings.indent) + ", dialect " + std::string(DialectName(s.settings.dialect));
}

TEST(PropertyTest, GeneratedModulesLoseNothing) {
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(Describe(s));
    const GeneratedModule module = Generate(s);
    const std::string once = FormatModuleText(module.source, s.settings);
    EXPECT_EQ(OutputEssence(once.substr(0, once.size() - KeptTail(module.source).size())), module.essence);
    EXPECT_EQ(Lost(module.source, once), "");
  }
}

TEST(PropertyTest, GeneratedModulesAreStable) {
  int openAtTheEnd = 0;
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(Describe(s));
    const GeneratedModule module = Generate(s);
    const std::string once = FormatModuleText(module.source, s.settings);
    EXPECT_EQ(FormatModuleText(once, s.settings), once);
    // Among them modules whose last line of several statements leaves
    // blocks open: the marker comes after the last of them.
    if (s.end == ModuleEnd::OpenLastOfMany && !once.empty() && Lines(once).back() == kNestingMarker) ++openAtTheEnd;
  }
  EXPECT_GE(openAtTheEnd, 100);
}

TEST(PropertyTest, GeneratedModulesStandInTheColumnsOfTheirNesting) {
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(Describe(s));
    const GeneratedModule module = Generate(s);
    const std::vector<std::string> got = Lines(FormatModuleText(module.source, s.settings));
    const std::vector<std::string> want = Lines(module.expected);
    const std::size_t n = std::min(got.size(), want.size());
    std::size_t line = 0;
    while (line < n && got[line] == want[line]) ++line;
    if (line < n) {
      ADD_FAILURE() << "line " << line + 1 << " is\n[" << got[line] << "]\nwhere the nesting gives\n["
                    << want[line] << "]";
    }
    EXPECT_EQ(got.size(), want.size());
    // Every byte, line ends included.
    EXPECT_EQ(FormatModuleText(module.source, s.settings), module.expected);
  }
}

// Modules whose lines end in LF, CR LF and lone CRs at random, with lone
// CRs and LFs inside lines and at the very end: whatever the module's line
// ends make of them, nothing is lost, and a second run changes nothing,
// in the filter's way (which check, diff and write share) and in the
// language server's. Among them are modules that hold the byte which, last
// in a line, the next reading would take for part of the line's end.
TEST(PropertyTest, ModulesOfMixedLineEndsAreStable) {
  int mixed = 0;
  int trapped = 0;
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(Describe(s));
    const GeneratedModule module = GenerateModule(s.seed, s.settings, 20 + s.seed % 180, s.end, Endings::Mixed);
    const std::string once = FormatModuleText(module.source, s.settings);
    EXPECT_EQ(Lost(module.source, once), "");
    EXPECT_EQ(FormatModuleText(once, s.settings), once);
    const DocumentFormat document = FormatDocument(module.source, s.settings, std::size_t{1} << 30);
    ASSERT_TRUE(document.formatted);
    EXPECT_EQ(FormatDocument(document.text, s.settings, std::size_t{1} << 30).text, document.text);
    const std::size_t first = module.source.find_first_of("\r\n");
    const bool lf = first != std::string::npos && module.source[first] == '\n';
    if (module.source.find(lf ? "\r\n" : "\n\r") != std::string::npos ||
        module.source.find(lf ? '\r' : '\n') != std::string::npos) {
      ++mixed;
    }
    if (once.find(lf ? "\r \n" : "\n \r\n") != std::string::npos) ++trapped;
  }
  EXPECT_GE(mixed, 500);
  EXPECT_GE(trapped, 20);
}

constexpr KeywordCase kKeywordCases[] = {KeywordCase::Upper, KeywordCase::Lower, KeywordCase::Mixed};

// The text with every letter in upper case.
std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperByte(c);
  return out;
}

// Under every keyword case: the text is the one without a keyword case but
// for the case of letters, the guarded run (the filter's, --check's,
// --diff's, --write's) finds no fault and gives the same bytes, a second
// run changes nothing, a module already in another keyword case gives the
// same text, and the language server's text is stable too. Returns how
// many letters the keyword case changed.
std::size_t CheckKeywordCases(const std::string& source, FormatSettings settings) {
  settings.keywordCase = KeywordCase::Keep;
  const std::string kept = FormatModuleText(source, settings);
  std::size_t changed = 0;
  for (const KeywordCase keywordCase : kKeywordCases) {
    SCOPED_TRACE(std::string(KeywordCaseName(keywordCase)));
    settings.keywordCase = keywordCase;
    const std::string once = FormatModuleText(source, settings);
    EXPECT_EQ(Folded(once), Folded(kept));
    EXPECT_EQ(FormatModuleText(once, settings), once);
    for (std::size_t i = 0; i < once.size() && i < kept.size(); ++i) changed += once[i] != kept[i];
    const GuardedText guarded = FormatGuardedText(source, settings);
    EXPECT_EQ(guarded.faultLine, 0u);
    EXPECT_EQ(guarded.text, once);
    for (const KeywordCase before : kKeywordCases) {
      if (before == keywordCase) continue;
      FormatSettings first = settings;
      first.keywordCase = before;
      EXPECT_EQ(FormatModuleText(FormatModuleText(source, first), settings), once);
    }
    const DocumentFormat document = FormatDocument(source, settings, std::size_t{1} << 30);
    EXPECT_TRUE(document.formatted);
    EXPECT_EQ(FormatDocument(document.text, settings, std::size_t{1} << 30).text, document.text);
  }
  return changed;
}

TEST(PropertyTest, FixturesKeepTheirCodeAndAreStableInEveryKeywordCase) {
  std::size_t changed = 0;
  for (const std::string& path : FixtureModules()) {
    const std::string source = testing_support::ReadFile(path);
    for (const Dialect dialect : kDialects) {
      SCOPED_TRACE(path + " " + std::string(DialectName(dialect)));
      FormatSettings settings;
      settings.dialect = dialect;
      changed += CheckKeywordCases(source, settings);
      settings.style = Style::Modern;
      settings.indent = 4;
      changed += CheckKeywordCases(source, settings);
    }
  }
  EXPECT_GE(changed, 1000u);  // the fixtures hold keywords in every case
}

TEST(PropertyTest, GeneratedModulesKeepTheirCodeAndAreStableInEveryKeywordCase) {
  std::size_t changed = 0;
  for (const Sample& s : Samples()) {
    if (s.seed % 3 != 0) continue;  // a third of them, each in every dialect and way to end
    SCOPED_TRACE(Describe(s));
    changed += CheckKeywordCases(GenerateModule(s.seed, s.settings, 20 + s.seed % 180, s.end, Endings::Mixed).source,
                                 s.settings);
  }
  EXPECT_GE(changed, 1000u);
}

// A module of 24 lines of keywords of every dialect, names, numbers,
// strings, comments, DATA, labels, type marks, members and the marks of
// metacommands, directives and block comments, thrown together from `seed`.
std::string TokenSoup(std::uint32_t seed) {
  static constexpr std::string_view kPieces[] = {
      "print", "PRINT", "Data", "data", "rem", "REM", "goto", "gosub", "then", "else", "if", "end", "len", "left",
      "left$", "Left$", "string", "as", "AS", "dim", "type", "and", "mod", "name", "color", "_printstring",
      "_trim$", "screenres", "imagecreate", "this", "cast", "asm", "#include", "#define", "#if", "$if", "$console",
      "$resize", "x", "a$", "n%", "v!", "p.color", "screen.x", ".print", "&hdef", "&o17", "10", "1e5", "3.1", "12rem",
      "\"print: rem\"", "!\"a\\\" print\"", "\"a\"\"b\"", "\"open", "' print", "/' print", "'/", "/' c '/", "/' : '/", "/'/' print '/'/", "_", ", _",
      "#1", "#f", "?", "(", ")", ",", "=", "+", "&", "!", "%", "~", "@", ";", "-", "*"};
  static constexpr std::string_view kBetween[] = {" ", " ", " ", "", ":", ": ", "\t"};
  testing_support::Random random(seed);
  std::string source;
  for (int line = 0; line < 24; ++line) {
    const std::size_t pieces = 1 + random.Below(10);
    for (std::size_t k = 0; k < pieces; ++k) {
      if (k != 0) source += random.Pick(kBetween);
      source += random.Pick(kPieces);
    }
    source += "\r\n";
  }
  return source;
}

// The seeds of the token soup: the first 1,500, and those of longer runs
// that once found a fault (a keyword right after a number, "3.1then",
// before DATA).
std::vector<std::uint32_t> TokenSoupSeeds() {
  std::vector<std::uint32_t> seeds;
  for (std::uint32_t seed = 1; seed <= 1500; ++seed) seeds.push_back(seed);
  for (const std::uint32_t seed : {28537u}) seeds.push_back(seed);
  return seeds;
}

// Whatever the keyword case makes of such lines, the guard, which reads the
// keywords' letters on its own, finds no fault, and a second run changes
// nothing.
TEST(PropertyTest, TheGuardTakesWhatTheKeywordCaseMakesOfAnyLine) {
  for (const std::uint32_t seed : TokenSoupSeeds()) {
    const std::string source = TokenSoup(seed);
    for (const Dialect dialect : kDialects) {
      for (const KeywordCase keywordCase : kKeywordCases) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " " + std::string(DialectName(dialect)) + " " +
                     std::string(KeywordCaseName(keywordCase)));
        FormatSettings settings;
        settings.dialect = dialect;
        settings.keywordCase = keywordCase;
        BytesInput input(source);
        SilentSpeaker speaker;
        NoBreakTrap noBreak;
        std::string once;
        try {
          const GuardedEnd end = FormatGuarded(input, settings, speaker, noBreak, once);
          EXPECT_EQ(end.faultLine, 0u) << source;
        } catch (const RuntimeError&) {
          continue;  // a line the layout made too long
        }
        // A second run changes nothing where it changes nothing without
        // the keyword case (lines of such bytes may stand at other levels
        // once re-indented: nothing of the keyword case).
        FormatSettings keep = settings;
        keep.keywordCase = KeywordCase::Keep;
        const std::string kept = FormatModuleText(source, keep);
        if (FormatModuleText(kept, keep) == kept) {
          EXPECT_EQ(FormatModuleText(once, settings), once);
        }
      }
    }
  }
}

// In every dialect, a clean module less one line that opens or closes a
// block is flagged: the rules that keep real programs free of markers do not
// hide a block line gone.
TEST(PropertyTest, ADeletedBlockLineIsFlagged) {
  int deleted = 0;
  for (const Dialect dialect : kDialects) {
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
      FormatSettings settings;
      settings.dialect = dialect;
      const GeneratedModule module = GenerateModule(seed, settings, 40 + seed % 120, ModuleEnd::Closed, Endings::CrLf);
      ASSERT_EQ(FormatModuleText(module.source, settings), module.expected);
      if (module.expected.find(kNestingMarker) != std::string::npos) continue;  // a stray end is flagged already
      std::vector<std::string> lines;
      for (std::size_t at = 0; at < module.source.size();) {
        const std::size_t end = module.source.find("\r\n", at);
        lines.push_back(module.source.substr(at, end - at));
        at = end + 2;
      }
      ASSERT_EQ(lines.size(), module.lineChanges.size());
      std::vector<std::size_t> blockLines;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (module.lineChanges[i] != 0) blockLines.push_back(i);
      }
      for (std::size_t k = 0; k < blockLines.size() && k < 4; ++k) {
        const std::size_t gone = blockLines[(seed * 7 + k * 13) % blockLines.size()];
        std::string less;
        for (std::size_t i = 0; i < lines.size(); ++i) {
          if (i != gone) less += lines[i] + "\r\n";
        }
        SCOPED_TRACE(std::string(DialectName(dialect)) + " seed " + std::to_string(seed) + " without line " +
                     std::to_string(gone + 1) + ": " + lines[gone]);
        EXPECT_NE(FormatModuleText(less, settings).find(kNestingMarker), std::string::npos);
        ++deleted;
      }
    }
  }
  EXPECT_GE(deleted, 600);
}

// The modern style's settings the properties run over: each indentation
// unit, TABs, CASE and labels indented, in every keyword case.
FormatSettings ModernSettings(std::uint32_t k, Dialect dialect) {
  FormatSettings settings;
  settings.style = Style::Modern;
  settings.dialect = dialect;
  settings.indent = static_cast<std::int16_t>(1 + k % 4 * 2);
  settings.indentWithTabs = k / 4 % 2 == 1;
  settings.caseIndent = k / 8 % 2 == 1;
  settings.labelIndent = k / 16 % 2 == 1;
  constexpr KeywordCase kCases[] = {KeywordCase::Keep, KeywordCase::Upper, KeywordCase::Lower, KeywordCase::Mixed};
  settings.keywordCase = kCases[k / 3 % 4];
  return settings;
}

// A line as the modern style may change it: without the blanks at either
// end, and a leading line number with one blank after it.
std::string WholeLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
  std::size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (digits == 0 || digits == line.size() || (line[digits] != ' ' && line[digits] != '\t')) return std::string(line);
  const std::size_t rest = line.find_first_not_of(" \t", digits);
  return std::string(line.substr(0, digits)) + " " + std::string(line.substr(rest));
}

// Empty when every line of `out` but its markers is a line of `source`, in
// order, changed only as WholeLine allows, and no source line but an old
// marker is missing. Only for modules whose strings all close.
std::string NotKeptWhole(std::string_view source, std::string_view out) {
  const std::vector<std::string> in = Lines(source);
  std::vector<std::string> made;
  for (const std::string& line : Lines(out)) {
    if (line != kNestingMarker) made.push_back(line);
  }
  std::size_t j = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (WholeLine(in[i]) == kNestingMarker) {
      if (j < made.size() && made[j] == WholeLine(in[i]) && WholeLine(made[j]) == made[j]) ++j;
      continue;
    }
    if (j >= made.size()) return "source line " + std::to_string(i + 1) + " is missing";
    const bool blankEnded = !made[j].empty() && (made[j].back() == ' ' || made[j].back() == '\t');
    if (WholeLine(in[i]) != WholeLine(made[j]) || blankEnded) {
      return "source line " + std::to_string(i + 1) + " (" + in[i] + ") became " + made[j];
    }
    ++j;
  }
  if (j != made.size()) return "the output has more: " + made[j];
  return "";
}

TEST(PropertyTest, CheckerOfWholeLinesFindsWhatChanged) {
  EXPECT_EQ(NotKeptWhole("  x = 1\r\n10   y\r\n", "x = 1\r\n10     y\r\n"), "");
  EXPECT_EQ(NotKeptWhole("x\r\n", "x\r\n" + std::string(kNestingMarker) + "\r\n"), "");
  EXPECT_NE(NotKeptWhole("x: y\r\n", "x:\r\ny\r\n"), "");
  EXPECT_NE(NotKeptWhole("x  =  1\r\n", "x = 1\r\n"), "");
  EXPECT_NE(NotKeptWhole("x\r\ny\r\n", "x\r\n"), "");
  EXPECT_NE(NotKeptWhole("x\r\n", "x \r\n"), "");
}

TEST(PropertyTest, TheModernStyleKeepsLinesWholeLosesNothingAndIsStable) {
  std::vector<std::pair<std::string, std::string>> modules;  // name, source
  for (const std::string& path : FixtureModules()) modules.emplace_back(path, testing_support::ReadFile(path));
  for (const Sample& s : Samples()) {
    modules.emplace_back("seed " + std::to_string(s.seed), Generate(s).source);
  }
  std::uint32_t k = 0;
  for (const auto& [name, source] : modules) {
    for (const Dialect dialect : kDialects) {
      const FormatSettings settings = ModernSettings(k++, dialect);
      SCOPED_TRACE(name + " in " + std::string(DialectName(dialect)) + " with setting " + std::to_string(k - 1));
      const std::string once = FormatModuleText(source, settings);
      // What is kept is compared without a keyword case; with one, the text
      // differs from that only in the case of letters.
      FormatSettings keep = settings;
      keep.keywordCase = KeywordCase::Keep;
      const std::string kept = keep.keywordCase == settings.keywordCase ? once : FormatModuleText(source, keep);
      EXPECT_EQ(Folded(once), Folded(kept));
      EXPECT_EQ(Lost(source, kept), "");
      EXPECT_EQ(FormatModuleText(once, settings), once);
      if (source.find('"') == std::string::npos) {
        EXPECT_EQ(NotKeptWhole(source, kept), "");
      }
      // The guard passes it.
      const DocumentFormat document = FormatDocument(source, settings, std::size_t{1} << 30);
      EXPECT_TRUE(document.formatted);
    }
  }
}

}  // namespace
}  // namespace tavlo
