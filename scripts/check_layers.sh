#!/usr/bin/env bash
# Fails when a production file of src/ includes what its room may not use:
# a room above it, a thread header below the concurrency, a system header
# outside a system's folder of the platform (platform/<system>/) and the
# entry point (cli/main_<system>.cc), another front end's mode, a system's
# implementation outside its folder and its entry point, or a test's
# header; and when CMakeLists.txt links a room to one it may not use.
# ARCHITECTURE.md draws the rooms and their arrows.
# Usage: scripts/check_layers.sh [source-root]
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root/src" || exit 2

# The rooms each room may include, itself first. Each system's folder of
# the platform (platform/linux/) is a room of its own, platform/<system>,
# that uses itself, platform/ and text/, and that nothing includes but
# itself and its entry point.
declare -A allowed=(
  [text]="text"
  [format]="format text"
  [platform]="platform text"
  [engine]="engine format text platform"
  [parallel]="parallel engine format text platform"
  [diff]="diff text"
  [cli]="cli parallel engine diff format text platform lsp"
  [lsp]="lsp engine diff format text platform"
  [wasm]="wasm engine format text platform"
)
# The front ends of cli/: none of them includes another.
modes="in_place filter check_mode write_mode"
# Headers of threads, kept out of the single-threaded rooms.
thread_headers='^<(thread|mutex|condition_variable|shared_mutex|future|semaphore|stop_token|pthread\.h)>$'
# Headers of a system, kept in its folder of the platform and its entry
# point; libeditorconfig's also in the one file that reads through it for
# both systems, which each system's side builds.
system_headers='^<(unistd\.h|fcntl\.h|sys/[^>]*|linux/[^>]*|pthread\.h|dirent\.h|termios\.h|poll\.h|signal\.h|sched\.h|malloc\.h|editorconfig/[^>]*|windows\.h|winsock2?\.h|io\.h|emscripten[^>]*)>$'
# Headers that belong to the tests.
test_headers='^"(fake_platform|test_support|temp_dir|binary_runner|child_process|module_generator|lsp_session|module_with_one_digit|random|owned_text_forms|statement_cuts|layout_lines)\.h"$'

failures=0
fail() {
  echo "layers: $1" >&2
  failures=$((failures + 1))
}

# The room of a file or header written from src/: its first folder, or a
# system's folder of the platform (platform/linux).
room_of() {
  if [[ $1 == platform/*/* ]]; then
    local rest=${1#platform/}
    echo "platform/${rest%%/*}"
  else
    echo "${1%%/*}"
  fi
}

while IFS= read -r file; do
  room=$(room_of "$file")
  base=$(basename "$file")
  stem=${base%.*}
  if [[ $room == platform/* ]]; then
    allowed[$room]="$room platform text"
  fi
  [[ -n "${allowed[$room]+set}" ]] || { fail "$file: $room/ is no room of the map"; continue; }
  # The entry point of a system, cli/main_<system>.cc, and that system's
  # folder are the only places that know the system.
  system_file=""
  [[ $room == platform/* ]] && system_file=${room#platform/}
  [[ $file =~ ^cli/main_([a-z0-9]+)\.cc$ ]] && system_file=${BASH_REMATCH[1]}
  while IFS= read -r line; do
    header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+//; s/[[:space:]]*(\/\/.*)?$//' <<<"$line")
    if [[ $header =~ $test_headers ]]; then
      fail "$file includes the test header $header"
      continue
    fi
    if [[ $header == \<*\> ]]; then
      if [[ $room =~ ^(text|format|engine)$ && $header =~ $thread_headers ]]; then
        fail "$file includes $header: $room/ has no threads and no system calls"
      elif [[ -z $system_file && $header =~ $system_headers && ! ($file == platform/editorconfig_library.cc && $header == \<editorconfig/*) ]]; then
        fail "$file includes $header: only a system's folder of platform/ and its entry point use the system"
      fi
      continue
    fi
    target=${header#\"}
    target=${target%\"}
    [[ $target == */* ]] || { fail "$file includes $header, not written from src/"; continue; }
    target_room=$(room_of "$target")
    if [[ $target_room == platform/* ]]; then
      if [[ $target_room != "$room" && $file != "cli/main_${target_room#platform/}.cc" ]]; then
        fail "$file includes $header: only $target_room/ itself and its entry point use a system's implementations"
      fi
    elif [[ " ${allowed[$room]} " != *" $target_room "* ]]; then
      fail "$file includes $header: $room/ may not use $target_room/"
    fi
    if [[ $room == cli ]]; then
      target_stem=$(basename "$target" .h)
      for mode in $modes; do
        if [[ $target_stem == "$mode" && $stem != "$mode" && " $modes " == *" $stem "* ]]; then
          fail "$file includes $header: one front end never uses another"
        fi
      done
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find . -name '*.h' -o -name '*.cc' | sed 's|^\./||' | grep -v '_test\.cc$' | sort)

# The links of CMakeLists.txt are the arrows too: a room links only rooms
# that the table above lets it include, so that the build and the includes
# draw one map (an include of a header-only part of a room, which no link
# needs, is caught by the includes above).
while read -r room deps; do
  # A system's folder of the platform, named by the build's variable
  # (platform/${TAVLO_SYSTEM}), has the rules of every such folder.
  [[ $room == platform/* ]] && allowed[$room]="$room platform text"
  [[ -n "${allowed[$room]+set}" ]] || { fail "CMakeLists.txt: tavlo_room($room) is no room of the map"; continue; }
  for dep in $deps; do
    [[ $dep == tavlo_* ]] || continue
    if [[ " ${allowed[$room]} " != *" ${dep#tavlo_} "* ]]; then
      fail "CMakeLists.txt: $room/ links $dep: $room/ may not use ${dep#tavlo_}/"
    fi
  done
done < <(sed -nE 's/^[[:space:]]*tavlo_room\(([^)]*)\).*/\1/p' ../CMakeLists.txt)

if ((failures > 0)); then
  echo "layers: $failures forbidden include(s) or link(s)" >&2
  exit 1
fi
echo "layers: every include and every link goes along the arrows"
