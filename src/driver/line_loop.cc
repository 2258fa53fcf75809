#include "driver/line_loop.h"

#include <array>
#include <vector>

#include "format/lexing.h"
#include "format/words.h"
#include "text/number_text.h"
#include "text/numeric_value.h"

namespace tavlo {
namespace {

// Statements that can stand alone as one word, so such a word before a colon
// is a statement and not a label.
constexpr std::array<std::string_view, 30> kLoneStatements = {
    "BEEP",  "CLEAR",   "CLOSE", "CLS",   "CONT",   "DO",     "ELSE",  "END",       "FILES", "LOOP",
    "LPRINT", "NEXT",   "PALETTE", "PRINT", "RANDOMIZE", "RESET", "RESTORE", "RESUME", "RETURN", "RUN",
    "SHELL", "SLEEP",   "STOP",  "SYSTEM", "TROFF", "TRON",   "VIEW",  "WEND",      "WINDOW", "WRITE"};

// "Again" in "Again: x = x + 1": a letter, then letters, digits and full stops,
// and no statement that stands alone.
bool IsLabelWord(std::string_view statement) {
  std::string_view word = TrimTrailing(TrimLeading(statement, kBlankSet), kBlankSet);
  if (word.empty() || !IsAsciiLetter(word[0])) return false;
  for (char c : word) {
    if (!IsAsciiLetter(c) && !IsDigit(c) && c != '.') return false;
  }
  for (std::string_view lone : kLoneStatements) {
    if (EqualsUpper(word, lone)) return false;
  }
  return true;
}

bool IsCommentLine(std::string_view text) { return !text.empty() && (text[0] == '\'' || IsRemAt(text, 0)); }

class Loop {
 public:
  Loop(LineReader& reader, LineSink& sink, const FormatSettings& settings, Speaker& speaker,
       const BreakTrap& breakTrap, LayoutFunction layout)
      : reader_(reader), sink_(sink), settings_(settings), speaker_(speaker), breakTrap_(breakTrap), layout_(layout) {}

  LoopEnd Run() {
    if (reader_.AtEnd()) return LoopEnd::Finished;  // a module of no lines
    do {
      if (breakTrap_.Pending()) return LoopEnd::Break;
      std::string_view line;
      if (reader_.ReadLine(line) == ReadStatus::Interrupted) return LoopEnd::Break;
      sink_.SourceLine(line);
      if (!FormatLine(line)) return LoopEnd::Break;
    } while (!reader_.AtEnd());
    return LoopEnd::Finished;
  }

 private:
  bool Write(std::string_view text) {
    if (breakTrap_.Pending()) return false;
    sink_.WriteLine(text);
    return true;
  }

  bool FormatLine(std::string_view line) {
    const std::string_view trimmedLine = trimSpacesRight(line);
    const bool colonFlag = !trimmedLine.empty() && trimmedLine.back() == ':';
    SplitStatementsAndCode(line, ":", table_);
    for (std::size_t i = 0; i < table_.size(); ++i) {
      if (breakTrap_.Pending()) return false;
      std::string_view statement = table_[i].text;
      const CodeAndComment* parts = &table_[i].parts;  // until the statement changes
      const bool last = i + 1 == table_.size();
      if (last && colonFlag) {
        // A colon-ended line gives its colon back to its last statement,
        // unless that already ends in one (a comment such as "' Main loop:").
        std::string_view trimmed = trimSpacesRight(statement);
        if (trimmed.empty() || trimmed.back() != ':') {
          statement = WithColon(statement);
          parts = nullptr;
        }
      } else if (i == 0 && !last && IsLabelWord(statement)) {
        statement = WithColon(statement);  // "Again: x = x + 1" keeps its label
        parts = nullptr;
      }
      // A statement shorter than the marker cannot be one.
      if (statement.size() < kNestingMarker.size() ||
          TrimTrailing(TrimLeading(statement, kBlankSet), kBlankSet) != kNestingMarker) {
        if (!WriteStatement(statement, parts)) return false;
      }
      if (level_ < 0 || (reader_.AtEnd() && level_ != 0)) {
        speaker_.Queue(555, 5);
        speaker_.Queue(333, 9);
        if (!Write(kNestingMarker)) return false;
        level_ = 0;
      }
    }
    return true;
  }

  // The statement with a colon appended; it lives in statement_. The
  // statements of a line are views into it and are not copied otherwise.
  std::string_view WithColon(std::string_view statement) {
    statement_.assign(statement);
    Append(statement_, ":");
    return statement_;
  }

  // Lays out the statement, split already when `parts` is set, and writes
  // it; a leading line number goes on a line of its own and the rest is laid
  // out again.
  bool WriteStatement(std::string_view statement, const CodeAndComment* parts) {
    for (;;) {
      std::size_t indentation;
      if (layout_ != nullptr) {
        layout_(statement, settings_, level_, laidOut_);
        indentation = std::string_view(laidOut_).find_first_not_of(' ');
        if (indentation == std::string_view::npos) indentation = laidOut_.size();
      } else if (parts != nullptr) {
        indentation = LayoutStatement(*parts, settings_, level_, laidOut_);
      } else {
        indentation = LayoutStatement(statement, settings_, level_, laidOut_);
      }
      parts = nullptr;
      const std::string_view unindented = std::string_view(laidOut_).substr(indentation);
      std::size_t p = indentation;
      while (p < laidOut_.size() && IsBlank(laidOut_[p])) ++p;
      if (p < laidOut_.size() && IsDigit(laidOut_[p])) {
        std::size_t q = p;
        while (q < laidOut_.size() && IsDigit(laidOut_[q])) ++q;
        const double number = numericValue(std::string_view(laidOut_).substr(p, q - p));
        if (number != 0) {
          if (!Write(numberText(number))) return false;
          std::string_view rest = std::string_view(laidOut_).substr(q);
          if (TrimLeading(rest, kBlankSet).empty()) return true;
          statement_.assign(rest);  // laidOut_ is written by the next layout
          statement = statement_;
          continue;
        }
      }
      return Write(IsCommentLine(unindented) ? unindented : std::string_view(laidOut_));
    }
  }

  LineReader& reader_;
  LineSink& sink_;
  const FormatSettings& settings_;
  Speaker& speaker_;
  const BreakTrap& breakTrap_;
  LayoutFunction layout_;
  std::int16_t level_ = 0;
  std::vector<StatementParts> table_;
  Text statement_;
  Text laidOut_;
};

}  // namespace

LoopEnd FormatLines(LineReader& reader, LineSink& sink, const FormatSettings& settings, Speaker& speaker,
                    const BreakTrap& breakTrap, LayoutFunction layout) {
  return Loop(reader, sink, settings, speaker, breakTrap, layout).Run();
}

}  // namespace tavlo
