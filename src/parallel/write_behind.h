#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_loop.h"
#include "engine/line_reader.h"
#include "engine/open_files.h"
#include "engine/output_guard.h"
#include "parallel/guard_mode.h"
#include "parallel/stretch.h"
#include "parallel/stretch_record.h"
#include "parallel/stretch_writer.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/speaker.h"
#include "platform/worker_thread.h"

namespace tavlo {

/// The in-place run's output: each line the loop writes goes to the screen
/// and, with the module's line end, to the work file, and the output guard
/// checks it against its source line. That is done on a second thread, so
/// that formatting the next lines overlaps with checking and writing the
/// last ones.
///
/// The loop talks to sink() and speaker(). What they hear is recorded in a
/// stretch: the lines with their line ends, laid end to end as the work file
/// takes them (and after the last line the bytes from the module's Ctrl-Z
/// on, which go to the work file only), the source lines, and the tones
/// (StretchRecord). A stretch is handed over once it holds a work-file
/// block (`workBlock` bytes); the writing thread (StretchWriter) checks
/// its lines, shows them, writes the block straight from the stretch and
/// plays the tones, in the order the loop gave them. The next stretch is
/// handed over only once that is done, so the files, the screen and the
/// speaker see what they would have seen from the loop itself, and an error
/// ends the output at the same line.
///
/// An error on the writing thread stops it; the loop hears of it (it is
/// thrown again) when it next hands a stretch over, and Finish throws it.
/// Where no thread can be started, or the run has one processor only, the
/// loop's own thread carries out each stretch as it is handed over. With
/// one processor the guard checks each line as it is recorded, against the
/// source line the loop is reading: both are in the cache then.
class WriteBehind {
 public:
  static constexpr std::size_t kWorkBlock = 256 * 1024;

  /// Who carries the stretches out: a thread of their own, or the loop's
  /// thread as each is handed over (on one processor a second thread only
  /// takes turns with the loop, and the stretch is still in the cache).
  enum class Writer { OwnThread, LoopThread };

  /// The work file is files.work; its last, partial block is left in
  /// files.workBuffer. `lineEnds` are the module's line ends, as the loop's
  /// reader knows them when a line is written.
  /// `sourceAgain`, when set, reads the module a second time for the guard,
  /// so that the source lines need not be handed across; the guard then
  /// also sees to it that both readings agree. The loop's own thread as
  /// the writer needs none: its guard takes the loop's source lines.
  WriteBehind(Console& console, OpenFiles& files, Speaker& speaker, const LineEnds& lineEnds,
              std::unique_ptr<InputFile> sourceAgain = nullptr, std::size_t workBlock = kWorkBlock,
              Writer writer = Writer::OwnThread);
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  /// Stops the writing thread once it has carried out what was handed
  /// over, dropping what was not, and puts out what waits, as Finish does;
  /// errors are not reported.
  ~WriteBehind();

  LineSink& sink() { return sink_; }
  Speaker& speaker() { return speaker_; }

  /// Hands over what is left, waits until all of it has been carried out
  /// and stops the thread; throws the writing thread's error, if any. Then
  /// writes out the screen's last lines and leaves the work file's in
  /// files.workBuffer.
  void Finish();

  /// The guard's view of the lines carried out; read it after Finish.
  OutputGuard& guard() { return writer_->guard(); }

  /// From now on the lines go unchecked: the caller checks them itself
  /// before they come. Called before anything is written.
  void LeaveGuardToCaller() { mode_ = GuardModeLeftToCaller(mode_); }

  /// Where the lines are checked now.
  GuardMode guardMode() const { return mode_; }

  /// Writes lines and tones recorded elsewhere, already checked: `out`
  /// holds the lines, each with the module's line end, and `words` their
  /// records and those of the tones and silences (AppendRecord), in order.
  void Append(std::string_view out, const std::vector<std::uint16_t>& words);

 private:
  class RecordingSink : public LineSink {
   public:
    explicit RecordingSink(WriteBehind& owner) : owner_(owner) {}
    void WriteLine(std::string_view text) override;
    void WriteLaidOut(std::size_t before, std::string_view code, std::size_t after,
                      std::string_view comment) override;
    void SourceLine(std::string_view line) override {
      switch (owner_.mode_) {
        case GuardMode::AsRecorded:
          owner_.guard_.SourceLine(line);
          break;
        case GuardMode::WriterReadsAgain:
          owner_.RecordNextSourceLine();
          break;
        case GuardMode::WriterFromRecords:
          owner_.RecordSource(line);
          break;
        case GuardMode::ByCaller:
          break;
      }
    }
    void SourceLineDone() override {
      if (owner_.mode_ == GuardMode::AsRecorded) owner_.guard_.SourceLineDone();
    }
    void SourceTail(std::string_view tail) override {
      switch (owner_.mode_) {
        case GuardMode::AsRecorded:
          owner_.writer_->guard().SourceTail(tail);
          break;
        case GuardMode::WriterReadsAgain:
          owner_.RecordNextSourceTail();
          break;
        case GuardMode::WriterFromRecords:
          owner_.RecordSourceTail(tail);
          break;
        case GuardMode::ByCaller:
          break;
      }
    }
    void WriteTail(std::string_view tail) override { owner_.RecordTail(tail); }
    OutputGuard* SourceGuard() override { return owner_.mode_ == GuardMode::AsRecorded ? &owner_.guard_ : nullptr; }

   private:
    WriteBehind& owner_;
  };

  class RecordingSpeaker : public Speaker {
   public:
    explicit RecordingSpeaker(WriteBehind& owner) : owner_(owner) {}
    void Queue(int hertz, int ticks) override;
    void Silence() override;

   private:
    WriteBehind& owner_;
  };

  void RecordLine(std::size_t before, std::string_view code, std::size_t after, std::string_view comment);
  void RecordSource(std::string_view line);
  void RecordNextSourceLine();
  void RecordTail(std::string_view tail);
  void RecordSourceTail(std::string_view tail);
  void RecordNextSourceTail();
  void Record(const StretchRecord& record);
  bool RoomForRecord() const { return stretches_[filling_]->RoomForRecord(); }
  void HandOver();
  std::exception_ptr ReplaySafely(Stretch& stretch) noexcept;
  void Work();
  void Stop() noexcept;

  // Not owned: the reader's line ends, read when each line is recorded, so
  // that what the reader decides before the first line counts. The
  // LineEnds given must outlive this WriteBehind (the in-place run's and
  // the tests' live in the frame that makes it).
  const LineEnds& lineEnds_;
  std::size_t workBlock_;
  // Where the lines are checked. With the loop's thread as the writer they
  // are checked as they are recorded, against the loop's source line,
  // rather than when the stretch is carried out: the guard then finds each
  // line where it was just built, in the cache.
  GuardMode mode_;
  RecordingSink sink_;
  RecordingSpeaker speaker_;
  std::unique_ptr<StretchWriter> writer_;
  OutputGuard& guard_;  // the writer's
  // A ring of stretches: the loop fills one while the writing thread
  // carries out those handed over before it, in order.
  static constexpr std::size_t kStretches = 4;
  std::unique_ptr<Stretch> stretches_[kStretches];
  std::size_t filling_ = 0;  // the stretch the loop records into

  alignas(128) std::mutex mutex_;
  std::condition_variable handedOver_;  // a stretch waits, or the end
  std::condition_variable carriedOut_;  // a stretch is free again
  std::uint64_t handed_ = 0;            // stretches handed over
  std::uint64_t done_ = 0;              // stretches carried out
  bool stopping_ = false;
  std::exception_ptr error_;
  std::unique_ptr<WorkerThread> thread_;  // null: no thread, stretches carried out inline
};

}  // namespace tavlo
