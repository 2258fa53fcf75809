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

#include "engine/open_files.h"
#include "engine/line_loop.h"
#include "engine/line_reader.h"
#include "engine/output_guard.h"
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
/// on, which go to the work file only), the source lines, and the tones. A stretch is handed over once
/// it holds a work-file block (`workBlock` bytes); the writing thread checks
/// its lines, shows them, writes the block straight from the stretch and
/// plays the tones, in the order the loop gave them. The next stretch is
/// handed over only once that is done, so the files, the screen and the
/// speaker see what they would have seen from the loop itself, and an error
/// ends the output at the same line.
///
/// An error on the writing thread stops it; the loop hears of it (it is
/// thrown again) when it next hands a stretch over, and Finish throws it.
/// Where no thread can be started, the loop's own thread carries out each
/// stretch as it is handed over.
class WriteBehind {
 public:
  static constexpr std::size_t kWorkBlock = 256 * 1024;
  static constexpr std::size_t kScreenBlock = 64 * 1024;

  /// The work file is files.work; its last, partial block is left in
  /// files.workBuffer. `lineEnds` are the module's line ends, as the loop's
  /// reader knows them when a line is written.
  /// `sourceAgain`, when set, reads the module a second time for the guard,
  /// so that the source lines need not be handed across; the guard then
  /// also sees to it that both readings agree.
  WriteBehind(Console& console, OpenFiles& files, Speaker& speaker, const LineEnds& lineEnds,
              std::unique_ptr<InputFile> sourceAgain = nullptr, std::size_t workBlock = kWorkBlock);
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  /// Stops the writing thread once it has carried out what was handed
  /// over, dropping what was not, and puts
  /// out what waits, as Finish does; errors are not reported.
  ~WriteBehind();

  LineSink& sink() { return sink_; }
  Speaker& speaker() { return speaker_; }

  /// Hands over what is left, waits until all of it has been carried out
  /// and stops the thread; throws the writing thread's error, if any. Then
  /// writes out the screen's last lines and leaves the work file's in
  /// files.workBuffer.
  void Finish();

  /// The guard's view of the lines carried out; read it after Finish.
  OutputGuard& guard() { return writer_->guard; }

  /// From now on the lines go unchecked: the caller checks them itself
  /// before they come. Called before anything is written.
  void LeaveGuardToCaller() { guarded_ = false; }

  // What a stretch records, in 16-bit words: a line is its length (below
  // kLongLine; where it lies follows from the lengths before it), anything
  // else a tag and the numbers it needs, each in two words.
  enum Tag : std::uint16_t {
    kLongLine = 0x8000,  // a line of kLongLine bytes or more: its length
    kSourceLine,         // a source line copied into the stretch: its length
    kNextSourceLine,     // the writing thread reads the next source line itself
    kTone,               // hertz and ticks
    kSilence,
    kTail,               // bytes after the last line, for the work file only: their length
    kSourceTail,         // the source's bytes after its Ctrl-Z copied into the stretch: their length
    kNextSourceTail,     // the writing thread reads those bytes itself
  };

  /// The words of a line of `size` bytes, and of a tone or a silence, as a
  /// stretch records them.
  static void PutLine(std::vector<std::uint16_t>& words, std::size_t size);
  static void PutTone(std::vector<std::uint16_t>& words, int hertz, int ticks);
  static void PutSilence(std::vector<std::uint16_t>& words) { words.push_back(kSilence); }

  /// Writes lines and tones recorded elsewhere, already checked: `out`
  /// holds the lines, each with the module's line end, and `words` what
  /// PutLine, PutTone and PutSilence made of them, in order.
  void Append(std::string_view out, const std::vector<std::uint16_t>& words);

 private:
  // Bytes of words a single record takes at most.
  static constexpr std::size_t kMaxRecordWords = 5;
  // Bytes filled in one after the other.
  struct Bytes {
    explicit Bytes(std::size_t room) : capacity(room), data(new char[room]) {}
    void Reserve(std::size_t size);  // room for `size` more bytes at data + used
    std::size_t capacity;
    std::unique_ptr<char[]> data;
    std::size_t used = 0;
  };
  // Each on cache lines of its own: one thread fills one while the other
  // carries out the other.
  struct alignas(128) Stretch {
    Stretch(std::size_t outRoom, std::size_t sourceRoom) : out(outRoom), source(sourceRoom) {}
    Bytes out;     // the lines with their line ends
    Bytes source;  // the source lines
    std::unique_ptr<std::uint16_t[]> words;  // what was recorded, room for wordRoom
    std::size_t wordRoom = 0;
    std::size_t wordCount = 0;
    std::size_t lineEndSize = 2;
    void Put(std::uint16_t word) { words[wordCount++] = word; }
    void PutNumber(std::size_t number) {
      Put(static_cast<std::uint16_t>(number & 0xFFFFu));
      Put(static_cast<std::uint16_t>(number >> 16));
    }
    void Clear() {
      out.used = 0;
      source.used = 0;
      wordCount = 0;
    }
  };

  // Does nothing: the guard hands its lines on to it.
  class NoSink : public LineSink {
   public:
    void WriteLine(std::string_view) override {}
  };

  // What the writing thread writes to, on cache lines of its own.
  struct alignas(128) Writer {
    Writer(Console& screenConsole, OpenFiles& openFiles, Speaker& alarm, std::size_t block,
           std::unique_ptr<InputFile> sourceAgain);
    Console& console;
    OpenFiles& files;
    Speaker& speaker;
    std::size_t workBlock;
    bool terminal;
    NoSink none;
    OutputGuard guard{none, OutputGuard::SourceBytes::KeptByCaller};
    std::string screen;    // lines for the screen, when they differ from the work file's
    std::string carry;     // work-file bytes of the current block from earlier stretches
    std::size_t blockUsed = 0;  // bytes in the current block
    std::unique_ptr<InputFile> again;      // the module read a second time, or null
    std::unique_ptr<LineReader> reader;    // its lines
    bool readerStarted = false;
  };

  class RecordingSink : public LineSink {
   public:
    explicit RecordingSink(WriteBehind& owner) : owner_(owner) {}
    void WriteLine(std::string_view text) override { owner_.RecordLine(0, text, 0, {}); }
    void WriteLaidOut(std::size_t before, std::string_view code, std::size_t after,
                      std::string_view comment) override {
      owner_.RecordLine(before, code, after, comment);
    }
    void SourceLine(std::string_view line) override {
      if (!owner_.guarded_) return;
      if (owner_.readsAgain_) {
        owner_.RecordNextSourceLine();
      } else {
        owner_.RecordSource(line);
      }
    }
    void SourceTail(std::string_view tail) override {
      if (!owner_.guarded_) return;
      if (owner_.readsAgain_) {
        owner_.RecordNextSourceTail();
      } else {
        owner_.RecordSourceTail(tail);
      }
    }
    void WriteTail(std::string_view tail) override { owner_.RecordTail(tail); }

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
  void ReadSourceLine();
  void RecordTail(std::string_view tail);
  void RecordSourceTail(std::string_view tail);
  void RecordNextSourceTail();
  void ReadSourceTail();
  void RecordTone(Tag tag, int hertz, int ticks);
  bool RoomForRecord() const;
  void HandOver();
  void Replay(Stretch& stretch);
  void WriteBlock(const char* out, std::size_t& pending, std::size_t end);
  std::exception_ptr ReplaySafely(Stretch& stretch) noexcept;
  void Work();
  void Stop() noexcept;
  void PutOut();

  const LineEnds& lineEnds_;
  std::size_t workBlock_;
  bool readsAgain_;
  bool guarded_ = true;
  RecordingSink sink_;
  RecordingSpeaker speaker_;
  std::unique_ptr<Writer> writer_;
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
