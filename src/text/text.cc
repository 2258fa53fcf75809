#include "text/text.h"

namespace tavlo {

std::size_t LengthWithSpaces(std::size_t length, long count) {
  if (count < 0) throw RuntimeError(ErrorKind::IllegalFunctionCall, ErrorSite::Spaces);
  return LengthWith(length, static_cast<std::size_t>(count));
}

void AppendSpaces(Text& text, long count) {
  LengthWithSpaces(text.size(), count);
  text.append(static_cast<std::size_t>(count), ' ');
}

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

bool EqualsUpper(std::string_view a, std::string_view upperPattern) {
  if (a.size() != upperPattern.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperByte(a[i]) != upperPattern[i]) return false;
  }
  return true;
}

std::string_view trimSpacesLeft(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

std::string_view trimSpacesRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

}  // namespace tavlo
