#include "driver/in_place.h"

#include "driver/line_loop.h"
#include "driver/line_reader.h"

namespace tavlo {
namespace {

// The work file is written in blocks of this size.
constexpr std::size_t kWorkBlock = 256 * 1024;

// Each line goes to the screen and then to the work file.
class ScreenAndWorkSink : public LineSink {
 public:
  ScreenAndWorkSink(Console& console, OpenFiles& files, const LineReader& reader)
      : console_(console), files_(files), reader_(reader) {}

  void WriteLine(std::string_view text) override {
    console_.Write(text);
    console_.Write("\n");
    std::string& buffer = files_.workBuffer;
    buffer.append(text);
    if (reader_.lineEnds() == LineEnds::CrLf) buffer += '\r';
    buffer += '\n';
    if (buffer.size() >= kWorkBlock) files_.FlushWork();
  }

 private:
  Console& console_;
  OpenFiles& files_;
  const LineReader& reader_;
};

}  // namespace

void OpenFiles::FlushWork() {
  if (work && !workBuffer.empty()) {
    std::string pending;
    pending.swap(workBuffer);
    work->Write(pending);
    pending.clear();
    workBuffer.swap(pending);  // keep the capacity for the next block
  }
}

void OpenFiles::CloseQuietly() noexcept {
  source.reset();
  if (work) {
    try {
      FlushWork();
    } catch (...) {
    }
    try {
      work->Close();
    } catch (...) {
    }
    work.reset();
  }
  workBuffer.clear();
}

int FormatInPlace(const CommandLine& commandLine, Platform& platform, OpenFiles& files) {
  BreakTrap& breakTrap = platform.breakTrap;
  FileSystem& fileSystem = platform.files;
  breakTrap.Arm();
  platform.console.Write("\n");

  const std::string sourceName = fileSystem.Resolve(commandLine.baseName + ".BAS");
  const std::string workName = fileSystem.Resolve(commandLine.baseName + ".@$@");
  const std::string backupName = fileSystem.Resolve(commandLine.baseName + ".BAK");

  if (breakTrap.Pending()) return kStatusBreak;
  files.source = fileSystem.OpenRead(sourceName);
  if (files.source && !breakTrap.Pending()) files.work = fileSystem.OpenWrite(workName);
  if (breakTrap.Pending()) {
    files.CloseQuietly();
    return kStatusBreak;
  }
  if (!files.source || !files.work) {
    files.CloseQuietly();
    platform.console.Write("Error while opening files\n");
    return kStatusError;
  }

  LineReader reader(*files.source, &breakTrap);
  LoopEnd end = LoopEnd::Break;
  if (reader.Start() == ReadStatus::Ok) {
    ScreenAndWorkSink sink(platform.console, files, reader);
    end = FormatLines(reader, sink, commandLine.settings, platform.speaker, breakTrap);
  }

  files.source.reset();
  files.FlushWork();
  if (end == LoopEnd::Finished) files.work->Sync();
  files.work->Close();
  files.work.reset();
  if (end == LoopEnd::Break) return kStatusBreak;

  // The module is replaced only by renames, never by writing to it.
  if (breakTrap.Pending()) return kStatusBreak;
  fileSystem.Remove(backupName);  // a backup that cannot be deleted makes the rename below fail
  if (breakTrap.Pending()) return kStatusBreak;
  fileSystem.Rename(sourceName, backupName);
  if (breakTrap.Pending()) return kStatusBreak;
  fileSystem.Rename(workName, sourceName);
  fileSystem.SyncDirectoryOf(sourceName);
  return kStatusOk;
}

}  // namespace tavlo
