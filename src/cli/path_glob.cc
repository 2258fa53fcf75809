#include "cli/path_glob.h"

#include <cstddef>
#include <vector>

namespace tavlo {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Whether the token of `pattern` at `at` (not a `*`) matches the byte `c`;
// `next` is where the token after it begins.
bool TokenMatches(std::string_view pattern, std::size_t at, unsigned char c, std::size_t& next) {
  const std::size_t size = pattern.size();
  const char token = pattern[at];
  if (token == '?') {
    next = at + 1;
    return c != '/';
  }
  if (token == '\\' && at + 1 < size) {
    next = at + 2;
    return c == static_cast<unsigned char>(pattern[at + 1]);
  }
  if (token == '[') {
    std::size_t q = at + 1;
    const bool negated = q < size && (pattern[q] == '!' || pattern[q] == '^');
    if (negated) ++q;
    const std::size_t first = q;
    bool found = false;
    while (q < size && (pattern[q] != ']' || q == first)) {
      if (pattern[q] == '\\' && q + 1 < size) ++q;
      const unsigned char low = static_cast<unsigned char>(pattern[q]);
      unsigned char high = low;
      if (q + 2 < size && pattern[q + 1] == '-' && pattern[q + 2] != ']') {
        q += 2;
        if (pattern[q] == '\\' && q + 1 < size) ++q;
        high = static_cast<unsigned char>(pattern[q]);
      }
      if (low <= c && c <= high) found = true;
      ++q;
    }
    if (q < size) {
      next = q + 1;
      return found != negated && c != '/';
    }
    // A `[` that no `]` closes is an ordinary byte.
  }
  next = at + 1;
  return c == static_cast<unsigned char>(token);
}

std::vector<std::string_view> Parts(std::string_view path) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == kNone) return parts;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace

// The greedy match with one point to come back to: a later `*` takes over
// from an earlier one, so no more is needed, and the time stays that of
// the pattern's length times the name's.
bool GlobPartMatches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t s = 0;
  std::size_t starP = kNone;
  std::size_t starS = 0;
  while (s < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starS = s;
      continue;
    }
    std::size_t next = 0;
    if (p < pattern.size() && TokenMatches(pattern, p, static_cast<unsigned char>(name[s]), next)) {
      p = next;
      ++s;
      continue;
    }
    if (starP == kNone) return false;
    p = starP;
    s = ++starS;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

PathGlob::PathGlob(std::string pattern) : pattern_(std::move(pattern)) {
  std::string_view body = pattern_;
  if (body.ends_with('/')) {
    directoriesOnly_ = true;
    while (body.ends_with('/')) body.remove_suffix(1);
  }
  anyDepth_ = body.find('/') == kNone;
  while (body.starts_with("./")) body.remove_prefix(2);
  while (body.starts_with('/')) body.remove_prefix(1);
  body_ = std::string(body);
}

// The parts of the path are matched as the bytes of a part are, `**`
// standing for `*`: each other part of the pattern matches one part.
bool PathGlob::Matches(std::string_view path, bool directory) const {
  if (directoriesOnly_ && !directory) return false;
  if (body_.empty()) return false;
  if (anyDepth_) {
    const std::size_t slash = path.rfind('/');
    return GlobPartMatches(body_, slash == kNone ? path : path.substr(slash + 1));
  }
  const std::vector<std::string_view> want = Parts(body_);
  const std::vector<std::string_view> have = Parts(path);
  std::size_t p = 0;
  std::size_t s = 0;
  std::size_t starP = kNone;
  std::size_t starS = 0;
  while (s < have.size()) {
    if (p < want.size() && want[p] == "**") {
      starP = ++p;
      starS = s;
      continue;
    }
    if (p < want.size() && GlobPartMatches(want[p], have[s])) {
      ++p;
      ++s;
      continue;
    }
    if (starP == kNone) return false;
    p = starP;
    s = ++starS;
  }
  while (p < want.size() && want[p] == "**") ++p;
  return p == want.size();
}

}  // namespace tavlo
