#pragma once

#include <string>
#include <string_view>

namespace tavlo {

/// One --exclude pattern, matched against paths below a walked folder
/// ("src/old/a.bas"), in the manner of a .gitignore line:
/// - `*` is any run of bytes but `/`, `?` one byte but `/`, `[abc]`,
///   `[a-z]` and `[!a-z]` (also `[^a-z]`) one byte of a set, `\x` the byte
///   x itself; a `[` with no closing `]` is itself; case counts.
/// - A pattern with no `/` but one at its end is matched against the name
///   of every file and folder at any depth (`old`, `*.bi`); one with a `/`
///   before its end against the whole path below the walked folder, from
///   its start (`src/gen/*.bas`; a leading `/` or `./` only anchors it).
/// - `**` as a whole part between slashes is any number of folders, none
///   included (`**/gen`, `lib/**/x.bas`), and `/**` at the end everything
///   inside a folder.
/// - A pattern ending in `/` matches folders only.
/// A folder that is matched is not walked, so nothing in it is taken.
class PathGlob {
 public:
  explicit PathGlob(std::string pattern);

  /// Whether the pattern matches `path` (below the walked folder, parts
  /// parted by single slashes, no slash at either end), which is a folder
  /// when `directory`.
  bool Matches(std::string_view path, bool directory) const;

  const std::string& pattern() const { return pattern_; }

 private:
  std::string pattern_;  // as given
  std::string body_;     // less the anchoring `/` and the closing `/`
  bool anyDepth_ = false;
  bool directoriesOnly_ = false;
};

/// Whether the glob part `pattern` (no `/`) matches the whole of `name`.
bool GlobPartMatches(std::string_view pattern, std::string_view name);

}  // namespace tavlo
