#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavlo {

/// One thing a stretch of the writing thread records, in the order the loop
/// did it: a line the loop wrote (its bytes, with the module's line end, lie
/// in the stretch's output behind those of the lines before it), a source
/// line or source tail for the guard (copied into the stretch's source
/// bytes, or read by the writing thread itself: the Next* kinds), the bytes
/// after the module's last line (for the work file only), a tone or a
/// silence of the alarm.
struct StretchRecord {
  enum class Kind : std::uint8_t { Line, SourceLine, NextSourceLine, Tone, Silence, Tail, SourceTail, NextSourceTail };

  static StretchRecord Line(std::size_t size) { return {Kind::Line, size}; }
  static StretchRecord SourceLine(std::size_t size) { return {Kind::SourceLine, size}; }
  static StretchRecord NextSourceLine() { return {Kind::NextSourceLine}; }
  static StretchRecord Tone(int hertz, int ticks) { return {Kind::Tone, 0, hertz, ticks}; }
  static StretchRecord Silence() { return {Kind::Silence}; }
  static StretchRecord Tail(std::size_t size) { return {Kind::Tail, size}; }
  static StretchRecord SourceTail(std::size_t size) { return {Kind::SourceTail, size}; }
  static StretchRecord NextSourceTail() { return {Kind::NextSourceTail}; }

  Kind kind = Kind::Line;
  std::size_t size = 0;  // bytes of a line (without its line end), a tail, a source line or tail; below 2^32
  int hertz = 0;
  int ticks = 0;
  bool operator==(const StretchRecord&) const = default;
};

/// The most 16-bit words a record takes: a tone, its tag and its two
/// numbers of two words each. A line under 32,768 bytes, the common case,
/// takes one word, its length; any other record a tag at or above 0x8000
/// and the numbers it needs.
inline constexpr std::size_t kMaxRecordWords = 5;

namespace stretch_words {

enum Tag : std::uint16_t {
  kLongLine = 0x8000,  // a line of 0x8000 bytes or more: its length
  kSourceLine,
  kNextSourceLine,
  kTone,  // hertz, then ticks
  kSilence,
  kTail,
  kSourceTail,
  kNextSourceTail,
};

inline std::uint16_t* PutNumber(std::uint16_t* to, std::size_t number) {
  to[0] = static_cast<std::uint16_t>(number & 0xFFFFu);
  to[1] = static_cast<std::uint16_t>((number >> 16) & 0xFFFFu);
  return to + 2;
}

inline std::size_t Number(const std::uint16_t* from) {
  return static_cast<std::size_t>(from[0]) | static_cast<std::size_t>(from[1]) << 16;
}

}  // namespace stretch_words

/// Writes the words of `record` at `to`, which has room for
/// kMaxRecordWords, and returns how many it wrote: Line(3) is the one word
/// 3, Line(40000) the three words 0x8000, 40000 and 0.
inline std::size_t EncodeRecord(const StretchRecord& record, std::uint16_t* to) {
  using namespace stretch_words;
  using Kind = StretchRecord::Kind;
  switch (record.kind) {
    case Kind::Line:
      if (record.size < kLongLine) {
        to[0] = static_cast<std::uint16_t>(record.size);
        return 1;
      }
      to[0] = kLongLine;
      return PutNumber(to + 1, record.size) - to;
    case Kind::Tone:
      to[0] = kTone;
      return PutNumber(PutNumber(to + 1, static_cast<std::uint32_t>(record.hertz)),
                       static_cast<std::uint32_t>(record.ticks)) -
             to;
    case Kind::SourceLine:
      to[0] = kSourceLine;
      return PutNumber(to + 1, record.size) - to;
    case Kind::Tail:
      to[0] = kTail;
      return PutNumber(to + 1, record.size) - to;
    case Kind::SourceTail:
      to[0] = kSourceTail;
      return PutNumber(to + 1, record.size) - to;
    case Kind::NextSourceLine:
      to[0] = kNextSourceLine;
      return 1;
    case Kind::Silence:
      to[0] = kSilence;
      return 1;
    case Kind::NextSourceTail:
      to[0] = kNextSourceTail;
      return 1;
  }
  return 0;
}

/// Reads the record whose words begin at `from`, as EncodeRecord wrote
/// them, into `record`, and returns how many words it took.
inline std::size_t DecodeRecord(const std::uint16_t* from, StretchRecord& record) {
  using namespace stretch_words;
  const std::uint16_t word = from[0];
  if (word < kLongLine) [[likely]] {
    record = StretchRecord::Line(word);
    return 1;
  }
  switch (word) {
    case kLongLine:
      record = StretchRecord::Line(Number(from + 1));
      return 3;
    case kTone:
      record = StretchRecord::Tone(static_cast<int>(static_cast<std::uint32_t>(Number(from + 1))),
                                   static_cast<int>(static_cast<std::uint32_t>(Number(from + 3))));
      return 5;
    case kSourceLine:
      record = StretchRecord::SourceLine(Number(from + 1));
      return 3;
    case kTail:
      record = StretchRecord::Tail(Number(from + 1));
      return 3;
    case kSourceTail:
      record = StretchRecord::SourceTail(Number(from + 1));
      return 3;
    case kNextSourceLine:
      record = StretchRecord::NextSourceLine();
      return 1;
    case kSilence:
      record = StretchRecord::Silence();
      return 1;
    default:  // kNextSourceTail, the last tag
      record = StretchRecord::NextSourceTail();
      return 1;
  }
}

/// Adds the words of any record but a short line to `words`.
void AppendLongRecord(std::vector<std::uint16_t>& words, const StretchRecord& record);

/// Adds the words of `record` to `words`: most are the one word of a line.
inline void AppendRecord(std::vector<std::uint16_t>& words, const StretchRecord& record) {
  if (record.kind == StretchRecord::Kind::Line && record.size < stretch_words::kLongLine) [[likely]] {
    words.push_back(static_cast<std::uint16_t>(record.size));
    return;
  }
  AppendLongRecord(words, record);
}

}  // namespace tavlo
