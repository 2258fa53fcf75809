// The playground's entry point: the browser page hands a module's bytes and
// its settings to tavlo_format and reads back exactly the bytes the filter
// writes for them, with the nesting problems by line, or why nothing was
// written. One module at a time, on the calling thread; no I/O.
#include "wasm/playground.h"

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/guarded_format.h"
#include "engine/line_reader.h"
#include "engine/nesting_report.h"
#include "engine/output_guard.h"
#include "format/layout.h"
#include "platform/in_memory.h"
#include "text/runtime_error.h"

namespace tavlo {
namespace {

// What the last call made; the page copies it out before the next call.
struct PlaygroundResult {
  std::string text;
  std::string problems;  // "LINE: message", one a line
  std::string refusal;   // why nothing was written; empty when it was
};

PlaygroundResult& LastResult() {
  static PlaygroundResult result;
  return result;
}

std::int16_t SettingOr(int value, std::int16_t fallback) {
  // As on the command line: a number below 1 gives the default.
  if (value < 1 || value > 32767) return fallback;
  return static_cast<std::int16_t>(value);
}

void AddProblems(PlaygroundResult& result, const std::vector<LineProblem>& problems) {
  for (const LineProblem& problem : problems) {
    result.problems += std::to_string(problem.line);
    result.problems += ": ";
    result.problems += problem.message;
    result.problems += '\n';
  }
}

}  // namespace
}  // namespace tavlo

extern "C" {

int tavlo_format(const char* source, std::size_t size, int dialect, int firstTab, int indent, int style,
                 int indentWithTabs, int caseIndent, int labelIndent, int keywordCase) {
  using namespace tavlo;
  PlaygroundResult& result = LastResult();
  result = PlaygroundResult{};
  FormatSettings settings;
  settings.firstTab = SettingOr(firstTab, settings.firstTab);
  settings.indent = SettingOr(indent, settings.indent);
  if (dialect >= 0 && dialect <= static_cast<int>(Dialect::Fb)) settings.dialect = static_cast<Dialect>(dialect);
  if (style >= 0 && style <= static_cast<int>(Style::Modern)) settings.style = static_cast<Style>(style);
  settings.indentWithTabs = indentWithTabs != 0;
  settings.caseIndent = caseIndent != 0;
  settings.labelIndent = labelIndent != 0;
  if (keywordCase >= 0 && keywordCase <= static_cast<int>(KeywordCase::Mixed)) {
    settings.keywordCase = static_cast<KeywordCase>(keywordCase);
  }
  try {
    BytesInput input(std::string_view(source, size));
    SilentSpeaker silent;
    NoBreakTrap noBreak;
    NestingReport nesting;
    const GuardedEnd end = FormatGuarded(input, settings, silent, noBreak, result.text, &nesting);
    AddProblems(result, nesting.problems());
    if (end.utf16) {
      result.refusal = Utf16RefusalText("The module");
    } else if (end.faultLine != 0) {
      result.refusal = GuardFaultText(end.faultLine, "the module");
    }
  } catch (const RuntimeError& error) {
    result.refusal = std::string(ErrorText(error.kind())) + ": the module is not re-indented";
  } catch (const std::bad_alloc&) {
    result.refusal = std::string(ErrorText(ErrorKind::OutOfStringSpace)) + ": the module is not re-indented";
  }
  if (result.refusal.empty()) return 0;
  result.text.clear();
  return 1;
}

const char* tavlo_result_data() { return tavlo::LastResult().text.data(); }
std::size_t tavlo_result_size() { return tavlo::LastResult().text.size(); }
const char* tavlo_problems_data() { return tavlo::LastResult().problems.data(); }
std::size_t tavlo_problems_size() { return tavlo::LastResult().problems.size(); }
const char* tavlo_refusal_data() { return tavlo::LastResult().refusal.data(); }
std::size_t tavlo_refusal_size() { return tavlo::LastResult().refusal.size(); }

}  // extern "C"
