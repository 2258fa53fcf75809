#include "lsp/frame_reader.h"

#include <algorithm>
#include <charconv>

#include "text/text.h"

namespace tavlo {
namespace {

std::string_view TrimHeaderBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

void FrameReader::Feed(std::string_view bytes) {
  if (skipping_ > 0) {
    const std::size_t dropped = std::min(skipping_, bytes.size());
    skipping_ -= dropped;
    bytes.remove_prefix(dropped);
  }
  buffer_.append(bytes);
}

void FrameReader::Compact() {
  // Taken bytes are let go once they are the larger half, so a message of
  // megabytes that comes in many reads is copied a bounded number of times.
  if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
}

bool FrameReader::Next(Frame& frame) {
  for (;;) {
    if (skipping_ > 0) {
      const std::size_t dropped = std::min(skipping_, buffer_.size() - pos_);
      skipping_ -= dropped;
      pos_ += dropped;
      Compact();
      if (skipping_ > 0) return false;
    }
    if (!haveLength_) {
      if (ReadHeader(frame)) return true;
      if (!haveLength_) return false;
      continue;
    }
    if (buffer_.size() - pos_ < length_) return false;
    frame.kind = Frame::Kind::Message;
    frame.problem.clear();
    frame.body.assign(buffer_, pos_, length_);
    pos_ += length_;
    haveLength_ = false;
    Compact();
    return true;
  }
}

bool FrameReader::ReadHeader(Frame& frame) {
  // Empty lines before a header are what some clients leave behind a body.
  while (headerScanned_ == 0 && pos_ < buffer_.size() && (buffer_[pos_] == '\r' || buffer_[pos_] == '\n')) {
    if (buffer_[pos_] == '\r' && pos_ + 1 == buffer_.size()) break;  // its LF may come next
    ++pos_;
    searched_ = 0;
  }
  const std::string_view rest = std::string_view(buffer_).substr(pos_);
  // The block ends at the first empty line.
  std::size_t end = std::string_view::npos;
  std::size_t blockEnd = 0;
  // Lines looked at by an earlier call are not looked at again, so a header
  // that comes a byte a read costs its length, not its square.
  for (std::size_t lineStart = headerScanned_; lineStart < rest.size();) {
    const std::size_t lf = rest.find('\n', std::max(lineStart, searched_));
    if (lf == std::string_view::npos) {
      headerScanned_ = lineStart;
      searched_ = rest.size();
      break;
    }
    std::string_view line = rest.substr(lineStart, lf - lineStart);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      end = lineStart;
      blockEnd = lf + 1;
      break;
    }
    lineStart = lf + 1;
    headerScanned_ = lineStart;
  }
  auto bad = [&](std::string problem, std::size_t drop) {
    frame.kind = Frame::Kind::BadHeader;
    frame.body.clear();
    frame.problem = std::move(problem);
    pos_ += drop;
    headerScanned_ = searched_ = 0;
    Compact();
    return true;
  };
  if (end == std::string_view::npos) {
    if (rest.size() > kMaxHeader) return bad("a header of more than 64 KiB", rest.size());
    Compact();
    return false;
  }
  bool found = false;
  std::size_t length = 0;
  std::string problem;
  for (std::size_t lineStart = 0; lineStart < end;) {
    const std::size_t lf = rest.find('\n', lineStart);
    std::string_view line = rest.substr(lineStart, lf - lineStart);
    lineStart = lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      problem = "a header line without a colon";
      continue;
    }
    if (!EqualsUpper(TrimHeaderBlanks(line.substr(0, colon)), "CONTENT-LENGTH")) continue;
    const std::string_view value = TrimHeaderBlanks(line.substr(colon + 1));
    std::size_t parsed = 0;
    const auto [next, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (value.empty() || error != std::errc() || next != value.data() + value.size()) {
      problem = "a Content-Length that is not a number";
      continue;
    }
    found = true;
    length = parsed;
  }
  if (!found) return bad(problem.empty() ? "no Content-Length" : problem, blockEnd);
  if (length > maxBody_) {
    bad("a message of " + std::to_string(length) + " bytes, more than this server takes", blockEnd);
    skipping_ = length;
    return true;
  }
  pos_ += blockEnd;
  headerScanned_ = searched_ = 0;
  haveLength_ = true;
  length_ = length;
  return false;
}

}  // namespace tavlo
