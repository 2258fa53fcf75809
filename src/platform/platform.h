#pragma once

#include <cstddef>

#include "platform/break_trap.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/ignore_rules.h"
#include "platform/message_channel.h"
#include "platform/project_config.h"
#include "platform/speaker.h"

namespace tavlo {

/// Everything a run may reach outside itself, handed to it by reference.
struct Platform {
  Console& console;
  FileSystem& files;
  Speaker& speaker;
  BreakTrap& breakTrap;
  /// The projects' configuration files, read by the option forms that walk
  /// a tree; none: every module has the settings of the command line.
  const ProjectConfig* config = nullptr;
  /// The processors the run may use: with enough of them, a large module
  /// is formatted in parts on several threads.
  std::size_t processors = 1;
  /// The streams of the language server (standard input and output); none
  /// where the run has no use for them.
  MessageChannel* messages = nullptr;
  /// The ignore rules of the version-control work trees that a walk of a
  /// directory goes through; none: nothing is ignored but hidden names.
  const IgnoreRules* ignores = nullptr;
};

}  // namespace tavlo
