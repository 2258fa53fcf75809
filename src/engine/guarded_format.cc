#include "engine/guarded_format.h"

#include <cstring>

#include "engine/output_guard.h"

namespace tavlo {

void ModuleTextSink::WriteLine(std::string_view text) {
  out_.append(text);
  out_.append(LineEndOf(reader_.lineEnds()));
}

void ModuleBytesSink::WriteLine(std::string_view text) {
  const std::string_view end = LineEndOf(reader_.lineEnds());
  char* p = out_.Room(text.size() + end.size());
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  std::memcpy(p + text.size(), end.data(), end.size());
  out_.Commit(text.size() + end.size());
}

namespace {

// Writes each line into a sink of type `Sink` and checks it with a guard of
// its own, in one call: the guard takes the pieces the loop laid the line
// out of, and compares bytes only where they do not stand in the source
// line in order, which is seldom.
template <typename Sink>
class CheckedSink final : public LineSink {
 public:
  explicit CheckedSink(Sink& next) : next_(next) {}

  /// Drops the blanks at the end of every line, but for those of a string
  /// the line leaves open and the one after a last byte that would be read
  /// as part of the line's end (a CR with the LF line ends `lineEnds`
  /// holds, a LF with CR LF ones).
  void TrimTrailingBlanks(StringRules strings, const LineEnds& lineEnds) {
    trims_ = true;
    strings_ = strings;
    lineEnds_ = &lineEnds;
  }

  void WriteLine(std::string_view text) override {
    if (trims_) [[unlikely]] {
      std::size_t kept = KeptLineEnd(text, strings_);
      if (kept != 0 && kept < text.size() && text[kept - 1] == EndTrap()) ++kept;
      text = text.substr(0, kept);
    }
    next_.Sink::WriteLine(text);
    guard_.CheckLaidOut(text, 0, text, 0, {});
  }
  void WriteMarker() override {
    next_.Sink::WriteMarker();
    guard_.WriteMarker();
  }
  void WriteLaidOut(std::size_t before, std::string_view code, std::size_t after,
                    std::string_view comment) override {
    if (trims_ && comment.empty()) [[unlikely]] {
      if (code.empty()) before = 0;
      if (code.empty() || code.back() != EndTrap()) after = 0;
    }
    next_.Sink::WriteLaidOut(before, code, after, comment);
    guard_.CheckLaidOut({}, before, code, after, comment);
  }
  void WriteKeptLine(std::string_view source, std::size_t blanks, std::string_view code) override {
    next_.Sink::WriteLaidOut(blanks, code, 0, {});
    guard_.CheckKeptLine(source, blanks, code);
  }
  // The sinks here keep lines only: the source goes to the guard.
  void SourceLine(std::string_view line) override { guard_.SourceLine(line); }
  void SourceLineDone() override { guard_.SourceLineDone(); }
  void SourceTail(std::string_view tail) override { guard_.SourceTail(tail); }
  void WriteTail(std::string_view tail) override {
    next_.Sink::WriteTail(tail);
    guard_.WriteTail(tail);
  }

  OutputGuard* SourceGuard() override { return &guard_; }
  OutputGuard& guard() { return guard_; }

 private:
  char EndTrap() const { return *lineEnds_ == LineEnds::Lf ? '\r' : '\n'; }

  Sink& next_;
  bool trims_ = false;
  StringRules strings_ = StringRules::Plain;
  const LineEnds* lineEnds_ = nullptr;
  OutputGuard guard_{OutputGuard::SourceBytes::KeptByCaller};
};

template <typename Out, typename Sink>
GuardedEnd FormatGuardedInto(InputFile& input, const FormatSettings& settings, Speaker& speaker,
                             const BreakTrap& breakTrap, Out& out,
                             NestingObserver* observer) {
  LineReader reader(input, &breakTrap);
  GuardedEnd result;
  if (reader.Start() == ReadStatus::Interrupted) {
    result.end = LoopEnd::Break;
    return result;
  }
  if (reader.StartsWithUtf16Mark()) {
    result.utf16 = true;
    return result;
  }
  Sink text(out, reader);
  CheckedSink<Sink> checked(text);
  checked.guard().FollowContinuations(settings.dialect);
  if (settings.style == Style::Modern) {
    checked.guard().KeepLinesWhole();
  } else if (settings.trimTrailingBlanks) {
    checked.TrimTrailingBlanks(settings.dialect == Dialect::Fb ? StringRules::Escapes : StringRules::Plain,
                               reader.lineEnds());
  }
  checked.guard().AllowKeywordCase(settings.dialect, settings.keywordCase);
  result.end = FormatLines(reader, checked, settings, speaker, breakTrap, observer);
  OutputGuard& guard = checked.guard();
  if (result.end == LoopEnd::Finished && !guard.Finish()) result.faultLine = guard.faultLine();
  return result;
}

}  // namespace

GuardedEnd FormatGuarded(InputFile& input, const FormatSettings& settings, Speaker& speaker,
                         const BreakTrap& breakTrap, std::string& out,
                         NestingObserver* observer) {
  return FormatGuardedInto<std::string, ModuleTextSink>(input, settings, speaker, breakTrap, out, observer);
}

GuardedEnd FormatGuarded(InputFile& input, const FormatSettings& settings, Speaker& speaker,
                         const BreakTrap& breakTrap, ModuleBytes& out,
                         NestingObserver* observer) {
  return FormatGuardedInto<ModuleBytes, ModuleBytesSink>(input, settings, speaker, breakTrap, out, observer);
}

}  // namespace tavlo
