#pragma once

#include "platform/message_channel.h"
#include "platform/project_config.h"

namespace tavlo {

/// `tavlo --lsp`: the language server on `channel` (standard input and
/// output), with the settings of `config` (none when null); a configuration
/// file that cannot be used is named once on the channel's standard error.
/// Diagnostics go out once the client has been quiet for `debounceMs` after
/// a change. Returns the exit status: that of the exit notification (0
/// after shutdown, 1 without), or 0 when the client closes its end of
/// either pipe.
int RunLanguageServer(const ProjectConfig* config, MessageChannel& channel, int debounceMs = 150);

}  // namespace tavlo
