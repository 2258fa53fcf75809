#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "parallel/stretch_record.h"

namespace tavlo {

/// The bytes behind a StretchBytes' room that may be read, so that a short
/// line in it can be copied by a few whole loads whatever its length.
inline constexpr std::size_t kStretchReadSlack = 64;

/// A buffer of bytes that is filled from its front and emptied at once. Its
/// room is set when it is made, so that filling it never moves what it
/// holds; only a line longer than any the loop writes makes it grow.
/// kStretchReadSlack bytes behind the room may be read, never written.
struct StretchBytes {
  explicit StretchBytes(std::size_t room) : capacity(room), data(new char[room + kStretchReadSlack]) {}
  /// Makes room for `size` more bytes at data + used.
  void Reserve(std::size_t size) {
    if (size <= capacity - used) return;
    std::unique_ptr<char[]> larger(new char[used + size + kStretchReadSlack]);
    std::memcpy(larger.get(), data.get(), used);
    data.swap(larger);
    capacity = used + size;
  }
  std::size_t capacity;
  std::unique_ptr<char[]> data;
  std::size_t used = 0;
};

/// What the loop hands the writing thread at once: the bytes of its lines
/// laid end to end as the work file takes them, the source lines copied for
/// the guard, and the records of what happened, in order. On cache lines of
/// its own: one thread fills one stretch while the other carries out another.
struct alignas(128) Stretch {
  Stretch(std::size_t outRoom, std::size_t sourceRoom, std::size_t recordRoom)
      : out(outRoom), source(sourceRoom), words(std::make_unique<std::uint16_t[]>(recordRoom)), wordRoom(recordRoom) {}

  /// Whether one more record of any kind fits.
  bool RoomForRecord() const { return wordRoom - wordCount >= kMaxRecordWords; }
  /// Records `record`; there must be room for it.
  void Put(const StretchRecord& record) { wordCount += EncodeRecord(record, words.get() + wordCount); }
  void Clear() {
    out.used = 0;
    source.used = 0;
    wordCount = 0;
  }

  StretchBytes out;     // the lines with their line ends, and the tail
  StretchBytes source;  // the source lines and tail, when the guard does not read them itself
  std::unique_ptr<std::uint16_t[]> words;  // the records, encoded
  std::size_t wordRoom;
  std::size_t wordCount = 0;
  std::size_t lineEndSize = 2;  // of the lines in `out`: 1 for LF, 2 for CR LF
};

}  // namespace tavlo
