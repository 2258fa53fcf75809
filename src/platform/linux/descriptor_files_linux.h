#pragma once

#include <memory>

#include <sys/stat.h>

#include "platform/file_system.h"

namespace tavlo {

/// The stamp of a file as fstat or stat described it.
FileStamp StampFrom(const struct stat& info);

/// A file open for reading on descriptor `fd`, which it closes, as
/// `opened` (its fstat) describes it: read in turn, read again and at
/// offsets through descriptors of its own, stamped and lockable.
std::unique_ptr<InputFile> InputFileOnDescriptor(int fd, const struct stat& opened);

/// Standard input, read in turn; descriptor 0 stays open when it goes.
std::unique_ptr<InputFile> StandardInputFile();

/// A file open for writing on descriptor `fd`, which it closes.
std::unique_ptr<OutputFile> OutputFileOnDescriptor(int fd);

}  // namespace tavlo
