/*
 * Builds new Text for space runs and upper-casing, but trims by returning views into the caller's
 * bytes, which must outlive the result.
 */
#include "text/text.h"

#include <cstdint>
#include <cstring>

namespace tavlo {

Text spaces(long count) {
  Text result;
  AppendSpaces(result, count);
  return result;
}

Text upper(std::string_view text) {
  Text result(text);
  for (char& c : result) c = UpperByte(c);
  return result;
}

std::string_view trimSpacesLeft(std::string_view text) {
  // Indentation comes in runs of spaces, looked at eight at a time.
  constexpr std::uint64_t kEightSpaces = 0x2020202020202020ull;
  std::size_t i = 0;
  // memcpy loads eight bytes at any alignment. Of 11 spaces the first loop takes 8 and the second
  // the other 3.
  std::uint64_t eight = 0;
  while (i + 8 <= text.size() && (std::memcpy(&eight, text.data() + i, 8), eight == kEightSpaces)) i += 8;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

std::string_view trimSpacesRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

}  // namespace tavlo
