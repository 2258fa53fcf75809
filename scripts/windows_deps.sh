#!/usr/bin/env bash
# Installs what the Windows build of TAVLO needs from Debian's packages (the
# MinGW-w64 cross compilers, Wine to run the tests, the sources of
# GoogleTest and the headers of nlohmann-json), then builds the libraries
# it links for Windows into a prefix of their own: pcre2 and libeditorconfig
# from Debian's source packages (apt-get source, with deb-src lines added
# for them), libgit2 with zlib and http-parser from theirs too, GoogleTest from /usr/src/googletest. nlohmann-json is headers,
# copied into the prefix with its CMake package.
# Usage: scripts/windows_deps.sh [DEPS-DIR]   (default build-windows-deps;
# the prefix is DEPS-DIR/prefix). A library already in the prefix is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
deps=$(realpath -m "${1:-build-windows-deps}")
prefix=$deps/prefix
jobs=$(( $(nproc 2>/dev/null || echo 2) < 3 ? $(nproc 2>/dev/null || echo 2) : 3 ))

packages=(g++-mingw-w64-x86-64-posix wine64 wine libgtest-dev nlohmann-json3-dev dpkg-dev patch cmake make zip)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]} > 0)); then
  if [ "$(id -u)" != 0 ]; then
    echo "missing: ${missing[*]}; install them (as root: apt-get install ${missing[*]}) and run again" >&2
    exit 1
  fi
  echo "installing ${missing[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

mkdir -p "$prefix" "$deps/src"
cross=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DTAVLO_WINDOWS_PREFIX="$prefix"
       -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF)

# The sources of a Debian package, unpacked under DEPS-DIR/src; prints the
# folder. The deb-src lines are those of the machine's own deb lines.
source_of() {
  local package=$1
  local found
  found=$(find "$deps/src" -maxdepth 1 -type d -name "$package-*" | head -n 1)
  if [ -z "$found" ]; then
    if ! apt-cache showsrc "$package" >/dev/null 2>&1 || [ -z "$(apt-cache showsrc "$package" 2>/dev/null)" ]; then
      add_deb_src
    fi
    # The archive may lack a side tarball that the library does not need
    # (editorconfig-core's tests): the main one and Debian's patches do.
    (cd "$deps/src" && apt-get source -qq --download-only "$package" >/dev/null 2>&1) || true
    if ! (cd "$deps/src" && dpkg-source -x --no-check "$(ls ./"$package"_*.dsc | head -n 1)" >/dev/null 2>&1); then
      unpack_by_hand "$package"
    fi
    found=$(find "$deps/src" -maxdepth 1 -type d -name "$package-*" | head -n 1)
  fi
  [ -n "$found" ] || { echo "could not get the sources of $package" >&2; exit 1; }
  echo "$found"
}

# The main tarball of a source package unpacked as $package-VERSION, with
# the patches of Debian's series applied.
unpack_by_hand() {
  local package=$1 orig debian dir
  orig=$(ls "$deps/src/${package}"_*.orig.tar.* 2>/dev/null | grep -v -- '-[a-z]*\.tar' | head -n 1)
  debian=$(ls "$deps/src/${package}"_*.debian.tar.* 2>/dev/null | head -n 1)
  [ -n "$orig" ] || return 1
  local version=${orig##*/${package}_}
  version=${version%%.orig.tar.*}
  dir=$deps/src/$package-$version
  mkdir -p "$dir"
  tar -xf "$orig" -C "$dir" --strip-components=1
  if [ -n "$debian" ]; then
    tar -xf "$debian" -C "$dir"
    if [ -f "$dir/debian/patches/series" ]; then
      while read -r patch _; do
        [ -n "$patch" ] && [ "${patch#\#}" = "$patch" ] || continue
        patch -d "$dir" -p1 -s --forward <"$dir/debian/patches/$patch" >/dev/null || true
      done <"$dir/debian/patches/series"
    fi
  fi
}

add_deb_src() {
  if [ "$(id -u)" != 0 ]; then
    echo "apt-get source needs deb-src lines: run this script as root once" >&2
    exit 1
  fi
  local list=/etc/apt/sources.list.d/tavlo-deb-src.sources
  if [ ! -f "$list" ]; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$list"
    else
      grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >/etc/apt/sources.list.d/tavlo-deb-src.list
    fi
  fi
  apt-get update -qq
}

if [ ! -f "$prefix/lib/libpcre2-8.a" ]; then
  pcre2=$(source_of pcre2)
  cmake -S "$pcre2" -B "$deps/build-pcre2" "${cross[@]}" -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF \
    -DPCRE2_BUILD_PCRE2_32=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_SUPPORT_JIT=OFF \
    -DPCRE2_STATIC_PIC=ON >/dev/null
  cmake --build "$deps/build-pcre2" -j "$jobs" >/dev/null
  cmake --install "$deps/build-pcre2" >/dev/null
fi

if [ ! -f "$prefix/lib/libeditorconfig.a" ]; then
  editorconfig=$(source_of editorconfig-core)
  cmake -S "$editorconfig" -B "$deps/build-editorconfig" "${cross[@]}" -DBUILD_DOCUMENTATION=OFF \
    -DPCRE2_STATIC=ON >/dev/null
  cmake --build "$deps/build-editorconfig" -j "$jobs" --target editorconfig_static >/dev/null
  mkdir -p "$prefix/lib" "$prefix/include/editorconfig"
  # Debian's patches name the static library libeditorconfig.a.
  cp "$(find "$deps/build-editorconfig" -name 'libeditorconfig*.a' | head -n 1)" "$prefix/lib/libeditorconfig.a"
  cp "$editorconfig"/include/editorconfig/*.h "$prefix/include/editorconfig/"
fi

# libgit2 reads the .gitignore files of a walk. Debian's sources leave out
# its bundled libraries, so zlib and http-parser come from their own source
# packages, compiled straight into static archives (each is a few C files),
# and the regular expressions from the pcre2 above. Only the library is
# built: no network transport (HTTPS, SSH, WinHTTP), no tests, no CLI.
if [ ! -f "$prefix/lib/libz.a" ]; then
  zlib=$(source_of zlib)
  mkdir -p "$deps/build-zlib" "$prefix/lib" "$prefix/include"
  for name in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
      uncompr zutil; do
    x86_64-w64-mingw32-gcc-posix -O2 -c "$zlib/$name.c" -o "$deps/build-zlib/$name.o"
  done
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libz.a" "$deps"/build-zlib/*.o
  cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"
fi

if [ ! -f "$prefix/lib/libhttp_parser.a" ]; then
  parser=$(source_of http-parser)
  mkdir -p "$deps/build-http-parser" "$prefix/lib" "$prefix/include"
  x86_64-w64-mingw32-gcc-posix -O2 -c "$parser/http_parser.c" -o "$deps/build-http-parser/http_parser.o"
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libhttp_parser.a" "$deps/build-http-parser/http_parser.o"
  cp "$parser/http_parser.h" "$prefix/include/"
fi

if [ ! -f "$prefix/lib/libgit2.a" ]; then
  libgit2=$(source_of libgit2)
  cmake -S "$libgit2" -B "$deps/build-libgit2" "${cross[@]}" -DCMAKE_C_FLAGS=-DPCRE2_STATIC -DBUILD_TESTS=OFF \
    -DBUILD_CLI=OFF -DBUILD_EXAMPLES=OFF -DBUILD_FUZZERS=OFF -DUSE_HTTPS=OFF -DUSE_SSH=OFF -DUSE_WINHTTP=OFF \
    -DUSE_GSSAPI=OFF -DUSE_HTTP_PARSER=system -DREGEX_BACKEND=pcre2 -DUSE_SHA1=CollisionDetection \
    -DUSE_SHA256=Builtin -DUSE_BUNDLED_ZLIB=OFF >/dev/null
  cmake --build "$deps/build-libgit2" -j "$jobs" --target libgit2package >/dev/null
  cmake --install "$deps/build-libgit2" >/dev/null
fi

if [ ! -f "$prefix/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "$deps/build-gtest" "${cross[@]}" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF \
    >/dev/null
  cmake --build "$deps/build-gtest" -j "$jobs" >/dev/null
  cmake --install "$deps/build-gtest" >/dev/null
fi

if [ ! -f "$prefix/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" ]; then
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
fi
