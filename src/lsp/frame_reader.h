#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavlo {

/// One piece cut from the stream a client writes: a message's body, or a
/// header that could not be read (with what was wrong with it).
struct Frame {
  enum class Kind { Message, BadHeader };
  Kind kind = Kind::Message;
  std::string body;     ///< the message, for Message
  std::string problem;  ///< for BadHeader: "no Content-Length"
};

/// Cuts a byte stream into messages framed as "Content-Length: N", other
/// header lines, an empty line and N bytes. Header lines end in CR LF or LF;
/// names are read in any case; empty lines between messages are passed over.
/// A header block without a usable length, one longer than 64 KiB, or a
/// body longer than `maxBody` is dropped (a long body is skipped unread) and
/// given as BadHeader, and the reading goes on behind it.
class FrameReader {
 public:
  static constexpr std::size_t kMaxHeader = 64 * 1024;

  explicit FrameReader(std::size_t maxBody = std::size_t{1} << 30) : maxBody_(maxBody) {}

  /// Adds the bytes of one read.
  void Feed(std::string_view bytes);

  /// Takes the next whole frame; false when more bytes are needed first.
  bool Next(Frame& frame);

 private:
  bool ReadHeader(Frame& frame);  // true when a frame (a bad header) is given
  void Compact();

  std::size_t maxBody_;
  std::string buffer_;
  std::size_t pos_ = 0;            // the first byte of buffer_ not yet taken
  bool haveLength_ = false;        // the header is read; the body's length is length_
  std::size_t length_ = 0;
  std::size_t headerScanned_ = 0;  // from pos_, the start of the header line not yet whole
  std::size_t searched_ = 0;       // from pos_, the bytes that hold no LF past headerScanned_
  std::size_t skipping_ = 0;       // bytes of a body too long still to drop
};

}  // namespace tavlo
