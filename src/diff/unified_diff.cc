#include "diff/unified_diff.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "diff/line_diff.h"

namespace tavlo {
namespace {

constexpr std::size_t kContext = 3;
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kCyan = "\x1b[36m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kReset = "\x1b[m";

// The lines of `text`, each with its LF; the last may lack one.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

// One step of the edit script: a line kept, removed or added.
struct Step {
  char mark;
  std::size_t before;  // lines of `before` ahead of this step
  std::size_t after;   // lines of `after` ahead of this step
};

class Writer {
 public:
  explicit Writer(bool colour) : colour_(colour) {}

  // A line of a hunk after its mark, in the colour `start`, which ends
  // before the line end.
  void Line(std::string_view start, char mark, std::string_view text) {
    std::string_view end;
    if (!text.empty() && text.back() == '\n') {
      end = text.size() >= 2 && text[text.size() - 2] == '\r' ? "\r\n" : "\n";
      text.remove_suffix(end.size());
    }
    if (colour_ && !start.empty()) out_ += start;
    out_ += mark;
    out_ += text;
    if (colour_ && !start.empty()) out_ += kReset;
    if (end.empty()) {
      out_ += "\n\\ No newline at end of file\n";
    } else {
      out_ += end;
    }
  }

  void Plain(std::string_view start, std::string_view text) {
    if (colour_) out_ += start;
    out_ += text;
    if (colour_) out_ += kReset;
    out_ += '\n';
  }

  std::string& out() { return out_; }

 private:
  bool colour_;
  std::string out_;
};

// "-3,2": the first line (from 1) and the count; a count of 1 is left out,
// and an empty range names the line before it.
std::string Range(std::size_t first, std::size_t count) {
  std::string range = std::to_string(count == 0 ? first : first + 1);
  if (count != 1) {
    range += ',';
    range += std::to_string(count);
  }
  return range;
}

}  // namespace

std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after, bool colour) {
  if (before == after) return {};
  const std::vector<std::string_view> a = Lines(before);
  const std::vector<std::string_view> b = Lines(after);
  const LineEdits edits = DiffLines(a, b);

  std::vector<Step> steps;
  for (std::size_t i = 0, j = 0; i < a.size() || j < b.size();) {
    if (i < a.size() && edits.removed[i]) {
      steps.push_back({'-', i++, j});
    } else if (j < b.size() && edits.added[j]) {
      steps.push_back({'+', i, j++});
    } else {
      steps.push_back({' ', i++, j++});
    }
  }

  Writer writer(colour);
  writer.Plain(kBold, "--- " + std::string(name));
  writer.Plain(kBold, "+++ " + std::string(name) + " (re-indented)");
  std::size_t s = 0;
  while (s < steps.size()) {
    if (steps[s].mark == ' ') {
      ++s;
      continue;
    }
    // A hunk: changes, with runs of at most twice the context between them.
    const std::size_t first = s >= kContext ? s - kContext : 0;
    std::size_t last = s;  // the last change of the hunk
    for (std::size_t t = s + 1; t < steps.size() && t <= last + 2 * kContext + 1; ++t) {
      if (steps[t].mark != ' ') last = t;
    }
    const std::size_t end = std::min(steps.size(), last + kContext + 1);
    std::size_t countBefore = 0, countAfter = 0;
    for (std::size_t t = first; t < end; ++t) {
      if (steps[t].mark != '+') ++countBefore;
      if (steps[t].mark != '-') ++countAfter;
    }
    writer.Plain(kCyan, "@@ -" + Range(steps[first].before, countBefore) + " +" + Range(steps[first].after, countAfter) +
                            " @@");
    for (std::size_t t = first; t < end; ++t) {
      const Step& step = steps[t];
      if (step.mark == '-') {
        writer.Line(kRed, '-', a[step.before]);
      } else if (step.mark == '+') {
        writer.Line(kGreen, '+', b[step.after]);
      } else {
        writer.Line({}, ' ', a[step.before]);
      }
    }
    s = end;
  }
  return std::move(writer.out());
}

}  // namespace tavlo
