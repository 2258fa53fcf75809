#pragma once

#include <cstddef>
#include <string_view>

#include "text/text.h"

namespace tavlo {

/// FreeBASIC's block comments "/' ... '/", which nest and may run over many
/// lines, kept from the cut and the classification and given back to the
/// output in one place. A line that holds comment text is cut as a copy
/// whose comment bytes other than blanks are a mask byte, a control byte
/// the line does not hold, so that no colon, quote or keyword of a comment
/// counts and the statements around it keep their places; each mask byte
/// the laid-out lines hold is given back the byte it stands for, in order,
/// as the lines keep the order of the bytes they are made of.
class BlockComments {
 public:
  enum class Reading {
    Plain,     ///< no comment text: the line is cut as it is
    Masked,    ///< cut text() instead
    Verbatim,  ///< written as it is: comment text and blanks only, or no byte is free to mask with
  };

  /// Follows the comments through the next source line, read by
  /// ReadStatement as the cut reads it: one statement when `whole`, else
  /// cut at its colons that no THEN and no "#" statement holds.
  Reading Read(std::string_view line, bool whole);

  /// Whether a comment is still open at the end of the last line read.
  bool open() const { return depth_ > 0; }

  /// The masked line of the last Read that gave Masked.
  std::string_view text() const { return maskedText_; }

  /// A code of the last line read as the rules see it: mask bytes read as
  /// blanks and trimmed. Valid until the next call.
  std::string_view ClassView(std::string_view code);

  /// Whether `text`, laid out from the last line read, holds mask bytes.
  bool Holds(std::string_view text) const {
    return masked_ && text.find(maskByte_) != std::string_view::npos;
  }

  /// Gives the mask bytes of `text`, the next laid-out line of the last
  /// line read, the bytes they stand for. A mask byte with no byte left to
  /// stand for stays, for the output guard to find.
  void Unmask(Text& text);

 private:
  struct Reader;

  int depth_ = 0;  // the comments open at the end of the last line read
  bool masked_ = false;
  char maskByte_ = 0;
  std::size_t next_ = 0;  // the next masked byte to give back
  Text maskedText_;
  Text maskedBytes_;
  Text classView_;
};

}  // namespace tavlo
