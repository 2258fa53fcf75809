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

void ModuleBytesSink::WriteLaidOut(std::size_t before, std::string_view code, std::size_t after,
                                   std::string_view comment) {
  const std::string_view end = LineEndOf(reader_.lineEnds());
  const std::size_t size = before + code.size() + after + comment.size() + end.size();
  char* const p = PutLaidOut(out_.Room(size + kLaidOutSlack), before, code, after, comment);
  std::memcpy(p, end.data(), end.size());
  out_.Commit(size);
}

namespace {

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
  Sink text(out, reader);
  OutputGuard guard(text, OutputGuard::SourceBytes::KeptByCaller);
  result.end = FormatLines(reader, guard, settings, speaker, breakTrap, observer);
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
