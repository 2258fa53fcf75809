#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/break_trap.h"
#include "platform/file_system.h"
#include "text/bounded_text.h"
#include "text/text.h"
#include "text/vector_scan.h"

namespace tavlo {

/// True when `bytes` are only Ctrl-Z and NUL bytes: the padding that may
/// follow the Ctrl-Z ending a module, which is dropped with it.
inline bool IsPadding(std::string_view bytes) {
  return bytes.find_first_not_of(std::string_view("\x1a\0", 2)) == std::string_view::npos;
}

/// The byte that ends a module before its physical end.
inline constexpr char kCtrlZ = 26;

/// The matcher of the bytes that the reading rules treat specially: NUL,
/// LF, CR and Ctrl-Z.
struct ReadingSpecials {
  template <typename L, vector_scan::Runs>
  TAVLO_ALWAYS_INLINE unsigned Chunk(typename L::Vec x) const {
    using vector_scan::Is;
    return L::Bits(L::Or(L::Or(Is<L>(x, '\0'), Is<L>(x, '\n')), L::Or(Is<L>(x, '\r'), Is<L>(x, kCtrlZ))));
  }
  bool Byte(char c) const { return c == '\0' || c == '\n' || c == '\r' || c == kCtrlZ; }
};

/// The UTF-8 byte order mark that Windows editors put at a module's start.
/// There it is no part of the first line's text: it is written back first,
/// as it is, and the first line is laid out as if it were not there.
/// Anywhere else its bytes are ordinary ones.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

/// True when `bytes` begin with the UTF-8 byte order mark.
inline bool StartsWithUtf8Mark(std::string_view bytes) { return bytes.starts_with(kUtf8Mark); }

/// True when `bytes` begin with a UTF-16 byte order mark (FF FE or FE FF):
/// text of two bytes a character, which re-indenting byte by byte would
/// mangle. Such a module is never formatted.
inline bool StartsWithUtf16Mark(std::string_view bytes) {
  return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

/// What a run says of a module it leaves alone because it is UTF-16 text:
/// "PROG.BAS is UTF-16 text: save it as UTF-8 or as 8-bit text".
inline std::string Utf16RefusalText(std::string_view moduleName) {
  return std::string(moduleName) + " is UTF-16 text: save it as UTF-8 or as 8-bit text";
}

/// How the module ends its lines, decided by its first CR or LF byte.
enum class LineEnds { CrLf, Lf };

/// The bytes that end a line written with `ends`: LF, or CR LF.
inline std::string_view LineEndOf(LineEnds ends) { return ends == LineEnds::Lf ? "\n" : "\r\n"; }

/// Whether a read finished or a break cut it short.
enum class ReadStatus { Ok, Interrupted };

/// Reads a module line by line. With CR LF line ends (the default) a CR ends
/// a line unless it directly follows a LF of the same line, and one LF right
/// after it belongs to the line end; other LFs are ordinary bytes. A module
/// whose first CR or LF is a LF ends every line at a LF (a CR just before it
/// included); other CRs are ordinary bytes. NUL bytes are dropped; a Ctrl-Z
/// or the physical end ends the line and the module, and a LF (with CR LF
/// line ends) or a CR (with LF ones) just before that end is the last
/// line's line end. A line over 32767 bytes is "Illegal function call". At
/// the module's start a UTF-8 byte order mark stays in the first line's
/// bytes (the line loop lays that line out without it); a module that
/// holds nothing but the mark before its end or a Ctrl-Z has no lines, and
/// the mark is the first byte of its tail.
class LineReader {
 public:
  /// `breakTrap` may be null; when set, a signal that interrupts a read with
  /// a break pending ends the read with ReadStatus::Interrupted.
  LineReader(InputFile& input, const BreakTrap* breakTrap);

  /// Reads every line with `ends`, as the module's line ends decided
  /// before the first byte this reader sees; called before Start.
  void AssumeLineEnds(LineEnds ends) {
    decided_ = true;
    lineEnds_ = ends;
  }

  /// The bytes this reader sees begin inside the module (a part of it), so
  /// a byte order mark there is no mark; called before Start.
  void StartInsideModule() { insideModule_ = true; }

  /// Looks at the first bytes; afterwards AtEnd tells whether the module is
  /// empty (no byte, or a Ctrl-Z first, maybe after a UTF-8 byte order mark).
  ReadStatus Start();

  /// After Start and before the first line is read: whether the module
  /// begins with a UTF-16 byte order mark, and must not be formatted.
  bool StartsWithUtf16Mark() const {
    return !insideModule_ && bytesBefore_ == 0 && pos_ == 0 &&
           tavlo::StartsWithUtf16Mark(std::string_view(buffer_.get(), end_));
  }

  /// True when the next byte would be the physical end or a Ctrl-Z, or a
  /// read has already met the end.
  bool AtEnd() const { return atEnd_; }

  /// Reads the next line without its line end; the view lives until the next
  /// call. Reading at the end is "Input past end of file".
  ReadStatus ReadLine(std::string_view& line) {
    if (decided_ && !atEnd_) {
      // The common line: ordinary bytes and the module's own line end, all
      // in the buffer together with the byte after them, so that telling
      // whether the module ends here reads nothing into the buffer. It is
      // handed out as a view into the buffer, uncopied.
      const char* const buffer = buffer_.get();
      const std::size_t run = NextSpecial(pos_);
      std::size_t next = run + 1;
      if (run < end_ && lineEnds_ == LineEnds::CrLf && buffer[run] == '\r' && next < end_ && buffer[next] == '\n') {
        ++next;
      }
      const bool plainEnd = run < end_ && buffer[run] == (lineEnds_ == LineEnds::Lf ? '\n' : '\r');
      if (plainEnd && next < end_ && run - pos_ <= kMaxText) {
        line = std::string_view(buffer + pos_, run - pos_);
        pos_ = next;
        atEnd_ = buffer[pos_] == kCtrlZ;
        return ReadStatus::Ok;
      }
    }
    return ReadLineSlowly(line);
  }

  /// The module's line ends as far as they are known (CR LF until a LF decides).
  const LineEnds& lineEnds() const { return lineEnds_; }

  /// True when the reader is at the end and a Ctrl-Z, not the physical
  /// end, ended the module.
  bool EndedAtCtrlZ() const { return atEnd_ && pos_ < end_; }

  /// Where that Ctrl-Z stands (or the byte order mark before it, in a
  /// module of nothing else), counted in bytes from the first the reader
  /// read; only while EndedAtCtrlZ.
  std::uint64_t CtrlZOffset() const { return bytesBefore_ + pos_; }

  /// After the module's end: when a Ctrl-Z ended it and a byte other than
  /// Ctrl-Z and NUL follows it, puts every byte from that Ctrl-Z to the
  /// physical end into `tail`; otherwise (the physical end, or padding
  /// only) leaves `tail` empty. Reads what is left of the input.
  ReadStatus ReadTail(std::string& tail);

 private:
  void MarkSpecials();
  // Any line: the common one as ReadLine reads it, or one that runs past
  // the buffer, holds NUL bytes or ends the module.
  ReadStatus ReadLineSlowly(std::string_view& line);
  // The first position from `from` on, below the buffer's end, whose byte
  // the reading rules treat specially, or the buffer's end.
  std::size_t NextSpecial(std::size_t from) const {
    // The marks are read as bytes, eight at a time: a mark word's first
    // byte holds the bits of its first eight bytes only where the lowest
    // byte of a word comes first in memory.
    static_assert(std::endian::native == std::endian::little, "the marks are read as little-endian words");
    const char* marks = reinterpret_cast<const char*>(marks_.get());
    while (from < end_) {
      std::uint64_t bits;
      std::memcpy(&bits, marks + from / 8, sizeof bits);
      bits >>= from % 8;
      if (bits != 0) return std::min(from + static_cast<std::size_t>(__builtin_ctzll(bits)), end_);
      from = (from & ~std::size_t{7}) + 64;
    }
    return end_;
  }
  bool Ensure();  // a byte is buffered, or the physical end was met; false on a break
  bool FillStart(std::size_t bytes);  // that many bytes at the start, as far as the module has them
  bool PeekEnd();
  void DropLastLineEnd();

  InputFile& input_;
  const BreakTrap* breakTrap_;
  std::unique_ptr<char[]> buffer_;
  std::unique_ptr<std::uint16_t[]> marks_;  // a bit for each special byte of the buffer
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t bytesBefore_ = 0;  // bytes read before those in the buffer
  bool physicalEnd_ = false;
  bool metEnd_ = false;
  bool atEnd_ = false;
  bool decided_ = false;
  bool insideModule_ = false;
  LineEnds lineEnds_ = LineEnds::CrLf;
  Text line_;
};

}  // namespace tavlo
