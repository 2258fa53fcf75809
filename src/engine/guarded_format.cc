#include "engine/guarded_format.h"

#include "engine/output_guard.h"

namespace tavlo {

void ModuleTextSink::WriteLine(std::string_view text) {
  out_.append(text);
  out_.append(LineEndOf(reader_.lineEnds()));
}

GuardedEnd FormatGuarded(InputFile& input, const FormatSettings& settings, Speaker& speaker,
                         const BreakTrap& breakTrap, std::string& out,
                         NestingObserver* observer) {
  LineReader reader(input, &breakTrap);
  GuardedEnd result;
  if (reader.Start() == ReadStatus::Interrupted) {
    result.end = LoopEnd::Break;
    return result;
  }
  ModuleTextSink text(out, reader);
  OutputGuard guard(text);
  result.end = FormatLines(reader, guard, settings, speaker, breakTrap, observer);
  if (result.end == LoopEnd::Finished && !guard.Finish()) result.faultLine = guard.faultLine();
  return result;
}

}  // namespace tavlo
