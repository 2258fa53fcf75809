#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

/// The parts of `path` between the bytes of `separators`, in order, empty
/// ones kept: "/a//b" gives "", "a", "" and "b"; "" gives one empty part.
inline std::vector<std::string> PathParts(const std::string& path, std::string_view separators) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find_first_of(separators, start);
    parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace tavlo
