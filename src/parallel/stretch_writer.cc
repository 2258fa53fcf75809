#include "parallel/stretch_writer.h"

#include <cstring>
#include <utility>

#include "text/runtime_error.h"

namespace tavlo {
namespace {

// Empties a string, keeping its room, however the scope is left.
struct ClearOnExit {
  std::string& text;
  ~ClearOnExit() { text.clear(); }
};

}  // namespace

StretchWriter::StretchWriter(Console& console, OpenFiles& files, Speaker& speaker, std::size_t workBlock,
                             std::unique_ptr<InputFile> sourceAgain)
    : console_(console),
      files_(files),
      speaker_(speaker),
      workBlock_(workBlock),
      terminal_(console.StdoutIsTerminal()),
      screen_(new char[kScreenRoom + kScreenSlack]),
      again_(std::move(sourceAgain)) {
  if (again_) reader_ = std::make_unique<LineReader>(*again_, nullptr);
}

void StretchWriter::Replay(const Stretch& stretch, bool guarded) {
  const char* out = stretch.out.data.get();
  const char* source = stretch.source.data.get();
  const std::size_t lineEndSize = stretch.lineEndSize;
  // With LF line ends the screen shows the work file's very bytes, so they
  // go to the screen from the stretch, up to each block written and at the
  // stretch's end; otherwise each line is copied with a LF of its own.
  const bool screenFromStretch = !terminal_ && lineEndSize == 1;
  std::size_t shown = 0;     // the first byte of `out` not yet on the screen
  std::size_t pending = 0;   // the first byte of `out` not yet written or carried
  std::size_t at = 0;        // where the next line lies in `out`
  std::size_t sourceAt = 0;  // where the next source line lies in `source`
  const std::uint16_t* words = stretch.words.get();
  const std::size_t count = stretch.wordCount;
  using Kind = StretchRecord::Kind;
  for (std::size_t k = 0; k < count;) {
    StretchRecord record;
    k += DecodeRecord(words + k, record);
    const std::size_t size = record.size;
    switch (record.kind) {
      case Kind::Line:
        break;
      case Kind::SourceLine:
        guard_.SourceLine(std::string_view(source + sourceAt, size));
        sourceAt += size;
        continue;
      case Kind::NextSourceLine:
        ReadSourceLine();
        continue;
      case Kind::Tone:
        speaker_.Queue(record.hertz, record.ticks);
        continue;
      case Kind::Silence:
        speaker_.Silence();
        continue;
      case Kind::SourceTail:
        guard_.SourceTail(std::string_view(source + sourceAt, size));
        sourceAt += size;
        continue;
      case Kind::NextSourceTail:
        ReadSourceTail();
        continue;
      case Kind::Tail: {
        // Bytes for the work file only: the screen is shown up to them and
        // then goes on behind them.
        const std::string_view tail(out + at, size);
        if (screenFromStretch) {
          if (at > shown) console_.Write(std::string_view(out + shown, at - shown));
          shown = at + size;
        }
        at += size;
        blockUsed_ += size;
        if (blockUsed_ >= workBlock_) WriteBlock(out, pending, at);
        if (guarded) guard_.WriteTail(tail);
        continue;
      }
    }
    const std::string_view line(out + at, size);
    if (terminal_) {
      console_.Write(line);
      console_.Write("\n");
    } else if (!screenFromStretch) {
      ShowLine(line);
    }
    at += size + lineEndSize;
    blockUsed_ += size + lineEndSize;
    if (blockUsed_ >= workBlock_) {
      if (screenFromStretch) {
        console_.Write(std::string_view(out + shown, at - shown));
        shown = at;
      }
      WriteBlock(out, pending, at);
    }
    if (guarded) guard_.WriteLine(line);
  }
  if (screenFromStretch && shown < stretch.out.used) {
    console_.Write(std::string_view(out + shown, stretch.out.used - shown));
  }
  carry_.append(out + pending, stretch.out.used - pending);
  // The stretch is about to be filled again; lines made from the current
  // source line may still come in the next one.
  if (!reader_ && guarded) guard_.KeepSourceLine();
}

// The line, which lies in a stretch, and a LF behind the lines that wait for
// the screen, which go out once they fill a screen block.
void StretchWriter::ShowLine(std::string_view line) {
  if (line.size() + 1 > kScreenRoom - screenUsed_) {
    // Longer than any line the loop makes: it goes out behind what waits.
    ShowScreen();
    console_.Write(line);
    console_.Write("\n");
    return;
  }
  char* p = screen_.get() + screenUsed_;
  // The line lies in a stretch, whose slack may be read: its first 48
  // bytes go in three whole copies, whatever its length, and only a longer
  // line takes another.
  static_assert(kStretchReadSlack >= 48 && kScreenSlack >= 48);
  std::memcpy(p, line.data(), 48);
  if (line.size() > 48) std::memcpy(p + 48, line.data() + 48, line.size() - 48);
  p[line.size()] = '\n';
  screenUsed_ += line.size() + 1;
  if (screenUsed_ >= kScreenBlock) ShowScreen();
}

void StretchWriter::ShowScreen() {
  const std::size_t used = screenUsed_;
  screenUsed_ = 0;
  if (used != 0) console_.Write(std::string_view(screen_.get(), used));
}

// Writes the block of the stretch's bytes from `pending` to `end` to the
// work file, behind what earlier stretches left of it.
void StretchWriter::WriteBlock(const char* out, std::size_t& pending, std::size_t end) {
  const std::string_view block(out + pending, end - pending);
  pending = end;
  blockUsed_ = 0;
  // A block that fails to go out is dropped, as FlushWork drops it.
  if (carry_.empty()) {
    files_.work->Write(block);
  } else {
    carry_.append(block);
    const ClearOnExit clear{carry_};
    files_.work->Write(carry_);
  }
}

void StretchWriter::StartReader() {
  if (readerStarted_) return;
  readerStarted_ = true;
  reader_->Start();
}

// The guard's source line, read by the writing thread itself. A line that
// cannot be had, or a reading error, means the module is not what the loop
// read: the guard counts it as a fault, and the module is not replaced.
void StretchWriter::ReadSourceLine() {
  if (guard_.faultLine() != 0) return;
  try {
    StartReader();
  } catch (const RuntimeError&) {
    guard_.EndOfSourceLine();
    guard_.SourceLineLost();
    return;
  }
  GuardNextSourceLine(guard_, *reader_);
}

// The guard's source tail, read by the writing thread from its own reading
// of the module once that is past its last line. A reading with lines left,
// or one that fails, has no such tail: the bytes written then count as a
// fault.
void StretchWriter::ReadSourceTail() {
  if (guard_.faultLine() != 0) return;
  guard_.EndOfSourceLine();  // before the reader lets its last line go
  std::string tail;
  try {
    StartReader();
    if (reader_->AtEnd()) reader_->ReadTail(tail);
  } catch (const RuntimeError&) {
    tail.clear();
  }
  guard_.SourceTail(tail);
}

void StretchWriter::PutOut() {
  ShowScreen();
  files_.workBuffer.append(carry_);
  carry_.clear();
  blockUsed_ = 0;
}

}  // namespace tavlo
