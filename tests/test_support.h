#pragma once

#include <optional>

#include "text/runtime_error.h"

namespace tavlo {

/// The kind of run-time error that `call` threw, or nullopt when it returned,
/// so that error rows can stand in the same tables as ordinary results.
template <typename F>
std::optional<ErrorKind> ErrorOf(F&& call) {
  try {
    call();
  } catch (const RuntimeError& error) {
    return error.kind();
  }
  return std::nullopt;
}

}  // namespace tavlo
