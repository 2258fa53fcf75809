#include "driver/in_place.h"

#include <cstring>
#include <memory>

#include "driver/line_loop.h"
#include "driver/line_reader.h"
#include "driver/output_guard.h"

namespace tavlo {
namespace {

// The work file is written in blocks of this size, and the screen, unless
// it is a terminal, is handed blocks of this size.
constexpr std::size_t kWorkBlock = 256 * 1024;
constexpr std::size_t kScreenBlock = 64 * 1024;

// Lines filled in one after the other; a line never overflows it.
class Block {
 public:
  explicit Block(std::size_t size) : size_(size), bytes_(new char[size + kMaxText + 2]) {}
  bool Full() const { return used_ >= size_; }
  std::string_view Bytes() const { return {bytes_.get(), used_}; }
  void Clear() { used_ = 0; }
  void Put(std::string_view text, std::string_view lineEnd) {
    std::memcpy(bytes_.get() + used_, text.data(), text.size());
    used_ += text.size();
    for (const char c : lineEnd) bytes_[used_++] = c;
  }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> bytes_;
  std::size_t used_ = 0;
};

// Each line goes to the screen and then to the work file, by way of a block
// for each, so that a line costs two copies. A terminal gets every line at
// once. Whatever waits is handed on by Finish when the loop ends, or when a
// run-time error cuts it short, before the report.
class ScreenAndWorkSink : public LineSink {
 public:
  ScreenAndWorkSink(Console& console, OpenFiles& files, const LineReader& reader)
      : console_(console),
        files_(files),
        reader_(reader),
        screenIsTerminal_(console.StdoutIsTerminal()),
        screen_(kScreenBlock),
        work_(kWorkBlock) {}
  ScreenAndWorkSink(const ScreenAndWorkSink&) = delete;
  ScreenAndWorkSink& operator=(const ScreenAndWorkSink&) = delete;

  ~ScreenAndWorkSink() override {
    try {
      Finish();
    } catch (...) {
      // Out of memory while a run-time error unwinds: its report follows and
      // the module is not replaced.
    }
  }

  // Writes out the screen's block and leaves the work file's to `files`.
  void Finish() {
    console_.Write(screen_.Bytes());
    screen_.Clear();
    files_.workBuffer.append(work_.Bytes());
    work_.Clear();
  }

  void WriteLine(std::string_view text) override {
    if (screenIsTerminal_) {
      console_.Write(text);
      console_.Write("\n");
    } else {
      screen_.Put(text, "\n");
      if (screen_.Full()) {
        console_.Write(screen_.Bytes());
        screen_.Clear();
      }
    }
    work_.Put(text, reader_.lineEnds() == LineEnds::Lf ? "\n" : "\r\n");
    if (work_.Full()) {
      // A block that fails to go out is dropped, as FlushWork drops it.
      const std::string_view block = work_.Bytes();
      work_.Clear();
      files_.work->Write(block);
    }
  }

 private:
  Console& console_;
  OpenFiles& files_;
  const LineReader& reader_;
  bool screenIsTerminal_;
  Block screen_;
  Block work_;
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

int FormatInPlace(const CommandLine& commandLine, Platform& platform, OpenFiles& files, LayoutFunction layout) {
  BreakTrap& breakTrap = platform.breakTrap;
  FileSystem& fileSystem = platform.files;
  breakTrap.Arm();
  platform.console.Write("\n");

  const std::string sourceName = fileSystem.Resolve(commandLine.baseName + ".BAS");
  const std::string workName = fileSystem.Resolve(commandLine.baseName + ".@$@");
  const std::string backupName = fileSystem.Resolve(commandLine.baseName + ".BAK");

  if (breakTrap.Pending()) return kStatusBreak;
  files.source = fileSystem.OpenRead(sourceName);
  // A work file that is the module itself under another name (a link) would
  // be emptied before the module is read: that open must fail.
  if (files.source && !breakTrap.Pending() && !fileSystem.IsSameFile(sourceName, workName)) {
    files.work = fileSystem.OpenWrite(workName);
  }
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
  ScreenAndWorkSink sink(platform.console, files, reader);
  OutputGuard guard(sink);
  if (reader.Start() == ReadStatus::Ok) {
    end = FormatLines(reader, guard, commandLine.settings, platform.speaker, breakTrap, layout);
    sink.Finish();
  }
  const bool sound = end != LoopEnd::Finished || guard.Finish();

  files.source.reset();
  files.FlushWork();
  if (end == LoopEnd::Finished && sound) files.work->Sync();
  files.work->Close();
  files.work.reset();
  if (end == LoopEnd::Break) return kStatusBreak;
  if (!sound) {
    // Output that lost or gained code never takes the module's place.
    fileSystem.Remove(workName);
    platform.console.Write(GuardFaultText(guard.faultLine(), sourceName) + "\n");
    return kStatusError;
  }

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
