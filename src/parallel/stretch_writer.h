#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/line_loop.h"
#include "engine/line_reader.h"
#include "engine/open_files.h"
#include "engine/output_guard.h"
#include "parallel/stretch.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/speaker.h"
#include "text/text.h"
#include "text/always_inline.h"

namespace tavlo {

/// The writing thread's side of WriteBehind. Carries out stretches one
/// after the other as the loop recorded them: checks each line with the
/// output guard, shows it on the screen, writes the work file in blocks of
/// `workBlock` bytes straight from the stretch and plays the tones. What is
/// left of a block at a stretch's end is carried into the next; PutOut
/// leaves it in files.workBuffer and shows the last lines.
class alignas(128) StretchWriter {
 public:
  static constexpr std::size_t kScreenBlock = 64 * 1024;
  /// A screen block and the longest line the loop writes, with its LF.
  static constexpr std::size_t kScreenRoom = kScreenBlock + kMaxText + 1;
  /// The screen's bytes behind its room, written over by a line's copy.
  static constexpr std::size_t kScreenSlack = 48;

  /// `sourceAgain`, when set, is the module read a second time for the
  /// guard, which then takes its source lines from there rather than from
  /// the stretches.
  StretchWriter(Console& console, OpenFiles& files, Speaker& speaker, std::size_t workBlock,
                std::unique_ptr<InputFile> sourceAgain);

  /// Carries out `stretch`; with `guarded` false its lines go unchecked.
  TAVLO_FLATTEN void Replay(const Stretch& stretch, bool guarded);
  /// Shows the lines that wait for the screen and leaves the last, partial
  /// block in files.workBuffer.
  void PutOut();

  OutputGuard& guard() { return guard_; }

  /// Gives the guard its next source line, or its source tail, from the
  /// second reading; Replay does so at the records that ask for them.
  void ReadSourceLine();
  void ReadSourceTail();

 private:
  void WriteBlock(const char* out, std::size_t& pending, std::size_t end);
  void ShowLine(std::string_view line);
  void ShowScreen();
  void StartReader();

  Console& console_;
  OpenFiles& files_;
  Speaker& speaker_;
  std::size_t workBlock_;
  bool terminal_;
  OutputGuard guard_{OutputGuard::SourceBytes::KeptByCaller};
  // Lines for the screen, when they differ from the work file's: the first
  // screenUsed_ bytes of kScreenRoom.
  std::unique_ptr<char[]> screen_;
  std::size_t screenUsed_ = 0;
  std::string carry_;          // work-file bytes of the current block from earlier stretches
  std::size_t blockUsed_ = 0;  // bytes in the current block
  std::unique_ptr<InputFile> again_;    // the module read a second time, or null
  std::unique_ptr<LineReader> reader_;  // its lines
  bool readerStarted_ = false;
};

}  // namespace tavlo
