#!/usr/bin/env bash
# Builds the Windows release of TAVLO in one command:
# dist/tavlo-VERSION-windows-x86_64.zip, holding tavlo.exe (static, x86-64,
# stripped), README.md, LICENSE and the manual page as text (tavlo.txt).
# Installs what it lacks first (scripts/windows_deps.sh).
# Usage: scripts/build-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(( $(nproc 2>/dev/null || echo 2) < 3 ? $(nproc 2>/dev/null || echo 2) : 3 ))

bash scripts/windows_deps.sh build-windows-deps
for tool in groff zip; do
  command -v "$tool" >/dev/null 2>&1 && continue
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$tool" >/dev/null
  else
    echo "missing: $tool; install it (as root: apt-get install $tool) and run again" >&2
    exit 1
  fi
done

cmake -S . -B build-windows-release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DTAVLO_WINDOWS_PREFIX="$root/build-windows-deps/prefix" -DCMAKE_BUILD_TYPE=Release -DTAVLO_TESTS=OFF \
  -DTAVLO_WERROR=ON >/dev/null
cmake --build build-windows-release -j "$jobs" --target tavlo

version=$(sed -nE 's/^project\(tavlo VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
name=tavlo-$version-windows-x86_64
stage=build-windows-release/$name
rm -rf "$stage"
mkdir -p "$stage" dist
x86_64-w64-mingw32-strip -o "$stage/tavlo.exe" build-windows-release/tavlo.exe
# Windows text: CR LF line ends, so that Notepad shows the lines.
sed 's/$/\r/' README.md >"$stage/README.md"
sed 's/$/\r/' LICENSE >"$stage/LICENSE"
MANWIDTH=80 groff -man -Tutf8 -P-c -P-b -P-u man/tavlo.1 2>/dev/null | sed 's/$/\r/' >"$stage/tavlo.txt"
rm -f "dist/$name.zip"
(cd build-windows-release && zip -q -r -X "$root/dist/$name.zip" "$name")
echo "dist/$name.zip"
