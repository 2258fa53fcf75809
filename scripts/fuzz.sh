#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each of them for a while.
# Usage: scripts/fuzz.sh [seconds-per-target] [jobs] [target...]
#   seconds-per-target  default 600; CI runs 60
#   jobs                parallel fuzzing processes per target, default: the
#                       number of cores, at most 8
#   target              format_module_fuzz, command_line_fuzz, lsp_server_fuzz
#                       (default: all three)
# The corpus grows in build-fuzz/corpus/TARGET and is kept between runs
# (FUZZ_BUILD=dir puts the build, corpus and findings elsewhere). An
# input that crashes, trips a sanitizer or runs past the time limit is saved
# as build-fuzz/artifacts/RUN/TARGET-crash-* (or -timeout-*, -oom-*), and
# the script fails: such an input belongs in tests/data/fuzz/ with its fix.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-600}
cores=$(nproc 2>/dev/null || echo 2)
jobs=${2:-$((cores < 8 ? cores : 8))}
shift $(($# < 2 ? $# : 2))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(format_module_fuzz command_line_fuzz lsp_server_fuzz)

command -v clang++ >/dev/null || {
  echo "fuzz.sh: clang++ is needed (apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
}
build=${FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVLO_FUZZ=ON -DTAVLO_TESTS=OFF -DTAVLO_WERROR=ON >/dev/null
cmake --build "$build" -j "$cores" --target "${targets[@]}" >/dev/null

# Seeds: every module the tests and the examples hold, whole and cut into
# pieces of 25 lines (small inputs run faster), each behind the four bytes
# of the default settings, and whole behind those of the modern style; the
# inputs of past faults as they were found;
# and the seeds under fuzz/seeds/ (modules with byte order marks, sessions).
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/format_module_fuzz" "$seeds/command_line_fuzz" "$seeds/lsp_server_fuzz"
for module in tests/data/*.BAS tests/data/modern/*.bas examples/*.BAS; do
  name=$(basename "$module")
  { printf '\005\000\003\000'; cat "$module"; } >"$seeds/format_module_fuzz/$name"
  # The same in the modern style (a negative first tab), with CASE and
  # labels indented.
  { printf '\376\377\004\000'; cat "$module"; } >"$seeds/format_module_fuzz/$name.modern"
  split -l 25 -d "$module" "$seeds/format_module_fuzz/$name.piece-"
  for piece in "$seeds/format_module_fuzz/$name".piece-*; do
    { printf '\005\000\003\000'; cat "$piece"; } >"$piece.seed" && rm "$piece"
  done
done
if compgen -G "tests/data/fuzz/*.fuzz" >/dev/null; then
  cp tests/data/fuzz/*.fuzz "$seeds/format_module_fuzz/"
fi
cp fuzz/seeds/format_module/* "$seeds/format_module_fuzz/"
cp fuzz/seeds/command_line/* "$seeds/command_line_fuzz/"
cp fuzz/seeds/lsp_server/* "$seeds/lsp_server_fuzz/"

declare -A dictionary=([format_module_fuzz]=fuzz/module.dict [command_line_fuzz]=fuzz/command_line.dict
  [lsp_server_fuzz]=fuzz/lsp.dict)
declare -A maxLength=([format_module_fuzz]=40000 [command_line_fuzz]=512 [lsp_server_fuzz]=16384)
artifacts=$build/artifacts/$(date +%Y%m%d-%H%M%S)-$$
mkdir -p "$artifacts"
status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  log=$build/$target.log
  echo "== $target: ${seconds}s, $jobs jobs"
  # ASan and UBSan stop at the first report; a run of more than 10 s on one
  # input counts as a hang.
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/fuzz/$target" -fork="$jobs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="${maxLength[$target]}" -dict="${dictionary[$target]}" \
    -artifact_prefix="$root/$artifacts/$target-" -print_final_stats=1 \
    "$corpus" "$seeds/$target" >"$log" 2>&1 || status=1
  last=$(grep -E '^#[0-9]+:' "$log" | tail -1 || true)
  echo "   executions: $(echo "$last" | sed -E 's/^#([0-9]+):.*/\1/') (last report: ${last:-none})"
  echo "   corpus: $(find "$corpus" -type f | wc -l) inputs"
  if compgen -G "$artifacts/$target-*" >/dev/null; then
    echo "   FAULT: inputs saved in $artifacts/:" && ls "$artifacts/" | grep "^$target-" | sed 's/^/     /'
    status=1
  fi
  [ $status -eq 0 ] || { echo "   log: $log"; tail -40 "$log"; }
done
exit $status
