#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

namespace tavlo {

/// The run-time errors that end a run with the fixed report.
enum class ErrorKind : std::uint8_t {
  IllegalFunctionCall,
  Overflow,
  TypeMismatch,
  OutOfStringSpace,
  InputPastEndOfFile,
  DiskFull,
  FileAlreadyExists,
  FileNotFound,
  PathFileAccessError,
};

/// The report's text for `kind`: ErrorKind::DiskFull gives "Disk full".
std::string_view ErrorText(ErrorKind kind);

/// Where in the program an error was raised; shown as the offset of the
/// report's address so that two reports of the same text can be told apart.
enum class ErrorSite : std::uint16_t {
  TextLength = 0x0101,
  Spaces = 0x0102,
  NumberOverflow = 0x0201,
  TypeMark = 0x0202,
  SettingOverflow = 0x0203,
  LineTooLong = 0x0301,
  OutOfMemory = 0x0302,
  ReadSource = 0x0303,
  WriteWork = 0x0401,
  CloseWork = 0x0402,
  CloseSource = 0x0403,
  RenameSource = 0x0501,
  RenameWork = 0x0502,
};

/// A run-time error: thrown by value where it arises and caught once at the
/// top of the run, which writes the report and ends with status 2.
class RuntimeError : public std::exception {
 public:
  RuntimeError(ErrorKind kind, ErrorSite site) : kind_(kind), site_(site) {}
  ErrorKind kind() const { return kind_; }
  ErrorSite site() const { return site_; }
  const char* what() const noexcept override;

 private:
  ErrorKind kind_;
  ErrorSite site_;
};

}  // namespace tavlo
