/*
 * Hands buffered lines to the work file, the last before it closes.
 */
#include "engine/open_files.h"

namespace tavlo {

void OpenFiles::FlushWork() {
  if (work && !workBuffer.empty()) {
    std::string pending;
    // Emptied before Write: if that throws, CloseQuietly's flush cannot write these lines twice.
    pending.swap(workBuffer);
    work->Write(pending);
    pending.clear();
    workBuffer.swap(pending);  // keep the capacity for the next block
  }
}

void OpenFiles::CloseQuietly() noexcept {
  source.reset();
  if (work) {
    try {
      FlushWork();
    } catch (...) {
    }
    // A try of its own, so a failed flush still reaches Close.
    try {
      work->Close();
    } catch (...) {
    }
    work.reset();
  }
  workBuffer.clear();
}

}  // namespace tavlo
