/*
 * Maps each ErrorKind to its report text, which RuntimeError also hands out through what().
 */
#include "text/runtime_error.h"

namespace tavlo {

std::string_view ErrorText(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::IllegalFunctionCall: return "Illegal function call";
    case ErrorKind::Overflow: return "Overflow";
    case ErrorKind::TypeMismatch: return "Type mismatch";
    case ErrorKind::OutOfStringSpace: return "Out of string space";
    case ErrorKind::InputPastEndOfFile: return "Input past end of file";
    case ErrorKind::DiskFull: return "Disk full";
    case ErrorKind::FileAlreadyExists: return "File already exists";
    case ErrorKind::FileNotFound: return "File not found";
    case ErrorKind::PathFileAccessError: return "Path/File access error";
  }
  return "Internal error";
}

// what() must return a NUL-terminated string; data() does so only because ErrorText returns views
// of whole string literals.
const char* RuntimeError::what() const noexcept { return ErrorText(kind_).data(); }

}  // namespace tavlo
