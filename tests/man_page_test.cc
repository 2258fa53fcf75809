// The man page lists each option once, and every option the help text
// names.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "cli/options.h"

namespace tavlo {
namespace {

// The options named in `text` ("--first-tab", "-q"): words of a dash or
// two and a letter, then letters, digits and dashes.
std::set<std::string> OptionsIn(const std::string& text) {
  std::set<std::string> names;
  for (std::size_t at = 0; (at = text.find('-', at)) != std::string::npos;) {
    const bool starts = at == 0 || text[at - 1] == ' ' || text[at - 1] == '[' || text[at - 1] == ',' ||
                        text[at - 1] == '\n' || text[at - 1] == '(';
    std::size_t end = at + (text.compare(at, 2, "--") == 0 ? 2 : 1);
    if (!starts || end >= text.size() || !std::isalpha(static_cast<unsigned char>(text[end]))) {
      at = end;
      continue;
    }
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
    names.insert(text.substr(at, end - at));
    at = end;
  }
  return names;
}

// The heading of each entry of the man page's OPTIONS section (the line
// after each .TP), troff's escapes of the dash undone.
std::vector<std::string> OptionHeadings(const std::string& page) {
  std::vector<std::string> headings;
  const std::size_t options = page.find("\n.SH OPTIONS\n");
  const std::size_t next = page.find("\n.SH ", options + 1);
  std::size_t at = options;
  while ((at = page.find("\n.TP\n", at)) != std::string::npos && at < next) {
    at += 5;
    std::string heading = page.substr(at, page.find('\n', at) - at);
    std::string plain;
    for (std::size_t i = 0; i < heading.size(); ++i) {
      if (heading.compare(i, 2, "\\-") == 0) {
        plain += '-';
        ++i;
      } else if (heading.compare(i, 3, "\\fR") == 0 || heading.compare(i, 3, "\\fP") == 0 ||
                 heading.compare(i, 3, "\\fB") == 0 || heading.compare(i, 3, "\\fI") == 0) {
        plain += ' ';
        i += 2;
      } else if (heading[i] == '"') {
        plain += ' ';
      } else {
        plain += heading[i];
      }
    }
    headings.push_back(plain.substr(plain.find(' ') + 1));  // less the macro
  }
  return headings;
}

TEST(ManPageTest, ListsEveryOptionOnce) {
  const std::string page = testing_support::ReadFile(std::string(TAVLO_TEST_DATA) + "/../../man/tavlo.1");
  const std::vector<std::string> headings = OptionHeadings(page);
  ASSERT_GT(headings.size(), 10u);
  std::map<std::string, int> entries;  // option -> the entries that head with it
  for (const std::string& heading : headings) {
    for (const std::string& name : OptionsIn(" " + heading)) ++entries[name];
  }
  for (const auto& [name, count] : entries) EXPECT_EQ(count, 1) << name << " heads " << count << " entries";
  // Every option that the help text names has its entry.
  for (const std::string& name : OptionsIn(HelpText())) {
    EXPECT_EQ(entries.count(name), 1u) << name << " has no entry in man/tavlo.1";
  }
  // The short forms stand beside their long ones.
  for (const char* pair : {"--quiet -q", "--jobs -j", "--help -h", "--version -V"}) {
    const std::string both = pair;
    const std::string longName = both.substr(0, both.find(' '));
    const std::string shortName = both.substr(both.find(' ') + 1);
    bool together = false;
    for (const std::string& heading : headings) {
      const std::set<std::string> names = OptionsIn(" " + heading);
      together = together || (names.count(longName) > 0 && names.count(shortName) > 0);
    }
    EXPECT_TRUE(together) << pair;
  }
}

}  // namespace
}  // namespace tavlo
