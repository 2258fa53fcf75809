#include "format/block_comments.h"

#include <algorithm>

#include "format/code_comment.h"
#include "format/lexing.h"
#include "format/statement_lexer.h"

namespace tavlo {
namespace {

// The bytes that may stand for block comment text: control bytes that are
// no blank or line end.
constexpr char kMaskBytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30, 31};

// A colon parts statements while `cuts`: not in a line that is one
// statement, nor from a "#" statement on, which runs to the end of its line.
struct ColonWhile {
  const bool* cuts;
  bool operator()(char c) const { return c == ':' && *cuts; }
};

}  // namespace

// What ReadStatement tells of the comments of one line, taken as it goes:
// the bytes of the outermost comments masked, and whether a byte other than
// a blank stands outside them.
struct BlockComments::Reader {
  static constexpr bool kRead = true;

  std::string_view line;
  Text& masked;
  Text& bytes;
  char maskByte;
  int depth;
  bool cuts;
  // The first statement began inside a comment and no byte outside one has
  // come since: the first after it tells whether it is a "#" statement.
  bool awaitsStart;
  std::size_t from = 0;  // where the comment, or the text outside one, that is being read began
  bool any = false;      // some comment text
  bool codeOutside = false;

  void Opened(std::size_t at) {
    if (depth != 1) return;
    Outside(at);
    from = at;
  }

  void Closed(std::size_t at) {
    if (depth != 0) return;
    Inside(at + 2);
    from = at + 2;
    if (awaitsStart) {
      awaitsStart = false;
      const std::size_t next = from + LeadingBlanks(line, from);
      if (next < line.size() && line[next] == '#') cuts = false;
    }
  }

  // The text outside the comments, from `from` to `to`.
  void Outside(std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (!IsBlank(line[i])) codeOutside = true;
    }
  }

  // The comment from `from` to `to`.
  void Inside(std::size_t to) {
    if (to > from) any = true;
    for (std::size_t i = from; i < to; ++i) {
      if (IsBlank(line[i])) continue;
      bytes.push_back(line[i]);
      masked[i] = maskByte;
    }
  }
};

BlockComments::Reading BlockComments::Read(std::string_view line, bool whole) {
  masked_ = false;
  next_ = 0;
  if (depth_ == 0 && line.find("/'") == std::string_view::npos) return Reading::Plain;
  const bool startsInside = depth_ > 0;
  const std::size_t n = line.size();
  // The mask is a control byte the line does not hold.
  bool present[32] = {};
  for (const char c : line) {
    if (static_cast<unsigned char>(c) < 32) present[static_cast<unsigned char>(c)] = true;
  }
  char maskByte = 0;
  for (const char candidate : kMaskBytes) {
    if (!present[static_cast<unsigned char>(candidate)]) {
      maskByte = candidate;
      break;
    }
  }
  maskedText_.assign(line);
  maskedBytes_.clear();
  Reader reader{line, maskedText_, maskedBytes_, maskByte, depth_, !whole, startsInside};
  // The statements as the cut finds them, each from the byte after the
  // colon that ended the one before; REM against a line number, an escaped
  // string after "!" and THEN are read from a statement's start.
  for (std::size_t start = 0;;) {
    const std::size_t lead = LeadingBlanks(line, start);
    if (reader.depth == 0 && start + lead < n && line[start + lead] == '#') reader.cuts = false;
    const StatementReach reach = ReadStatement<StringRules::Escapes>(line, start, lead, ColonCandidates(),
                                                                     ColonWhile{&reader.cuts}, reader);
    if (reach.comment != std::string_view::npos || reach.end >= n) break;
    start = reach.end + 1;
  }
  if (reader.depth > 0) {
    reader.Inside(n);
  } else {
    reader.Outside(n);
  }
  depth_ = reader.depth;
  if (startsInside && !reader.codeOutside) return Reading::Verbatim;
  if (!reader.any) return Reading::Plain;
  if (maskByte == 0) return Reading::Verbatim;
  masked_ = true;
  maskByte_ = maskByte;
  return Reading::Masked;
}

std::string_view BlockComments::ClassView(std::string_view code) {
  if (!masked_ || code.find(maskByte_) == std::string_view::npos) return code;
  classView_.assign(code);
  std::replace(classView_.begin(), classView_.end(), maskByte_, ' ');
  return TrimBlanks(classView_);
}

void BlockComments::Unmask(Text& text) {
  for (char& c : text) {
    if (c == maskByte_ && next_ < maskedBytes_.size()) c = maskedBytes_[next_++];
  }
}

}  // namespace tavlo
