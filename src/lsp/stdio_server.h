#pragma once


namespace tavlo {

/// `tavlo --lsp`: the language server on the descriptors `input` and
/// `output` (standard input and output). Diagnostics go out once the client
/// has been quiet for `debounceMs` after a change. Returns the exit status:
/// that of the exit notification (0 after shutdown, 1 without), or 0 when
/// the client closes its end of either pipe.
int RunLanguageServer(int input, int output, int debounceMs = 150);

}  // namespace tavlo
