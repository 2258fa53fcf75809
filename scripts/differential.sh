#!/usr/bin/env bash
# Runs two tavlo binaries side by side on the same modules and compares every
# output byte for byte: in place (the module, the backup, the work file, the
# screen and the status), as the filter (standard output, standard error and
# the status, also in the QB64 and FreeBASIC dialects) and in the check and
# diff modes over the whole set.
#
# Usage: scripts/differential.sh OLD NEW [COUNT] [SEED] [-- OPTION...]
#   COUNT  modules of random pieces (default 300), and a quarter as many
#          structured ones, up to a few hundred kilobytes so that the large
#          ones are formatted in parts; the fixtures and the example go too
#   OPTION layout options given to every run (`-- --style modern
#          --indent-style tab`); the runs in place then use `--write
#          --backup` with the first tab and indentation as options
# Modules that come out differently are kept under a directory named at the
# end. Exit status: 0 when every output is the same, 1 otherwise.
set -uo pipefail
usage() {
  echo "usage: $0 OLD NEW [COUNT] [SEED] [-- OPTION...]" >&2
  exit 2
}
(($# >= 2)) || usage
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
count=300
seed=1
if (($# > 0)) && [[ $1 != -- ]]; then count=$1 && shift; fi
if (($# > 0)) && [[ $1 != -- ]]; then seed=$1 && shift; fi
extra=()
if (($# > 0)); then
  [[ $1 == -- ]] || usage
  shift
  extra=("$@")
fi
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-differential-XXXXXX")
mkdir -p "$work/modules" "$work/differing"

"${CXX:-c++}" -O2 -std=c++20 -o "$work/gen_module" "$root/bench/gen_module.cc" || exit 2
cp "$root"/tests/data/*.BAS "$root"/examples/*.BAS "$work/modules/"
for ((i = 0; i < count; i++)); do
  "$work/gen_module" rough $((seed * 100000 + i)) $((100 + (i * 7919) % 60000)) "$work/modules/R$i.BAS"
done
for ((i = 0; i < count / 4; i++)); do
  "$work/gen_module" structured $((seed * 100000 + i)) $((1000 + (i * 104729) % 400000)) "$work/modules/S$i.BAS"
done

cases=0
differing=0
# DIFFERENTIAL_RETRIES=1 runs NEW once more where it differs, for a NEW run
# under an emulator that may fail to start under load: a difference the
# second run does not repeat is named, and not counted.
retries=${DIFFERENTIAL_RETRIES:-0}
unrepeated=0
note() {
  differing=$((differing + 1))
  echo "differs: $1${3:+ (old: $3; new: $4)}" >&2
  cp "$2" "$work/differing/" 2>/dev/null
}
# compare LABEL MODULE OLD-RESULT COMMAND...: COMMAND is the new side's run.
compare() {
  local label=$1 module=$2 a=$3
  shift 3
  local b
  b=$("$@")
  cases=$((cases + 1))
  if [[ $a != "$b" ]] && ((retries > 0)); then
    local again
    again=$("$@")
    if [[ $a == "$again" ]]; then
      echo "differed once, the same on a second run: $label (new at first: $b)" >&2
      unrepeated=$((unrepeated + 1))
      return
    fi
    b=$again
  fi
  [[ $a == "$b" ]] || note "$label" "$module" "$a" "$b"
}

# What a run in place leaves: its status, its screen and every file beside it.
in_place() {
  local binary=$1 module=$2 dir=$3
  shift 3
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$module" "$dir/M.BAS"
  if ((${#extra[@]} == 0)); then
    (cd "$dir" && "$binary" m "$@" </dev/null >screen.out 2>screen.err; echo "status $?" >status.out)
  else
    # The option form, which takes the first tab and the indentation by name.
    local numbers=()
    (($# == 2)) && numbers=(--first-tab "$1" --indent "$2")
    (cd "$dir" && "$binary" --write --backup M.BAS "${extra[@]}" "${numbers[@]}" </dev/null >screen.out 2>screen.err
      echo "status $?" >status.out)
  fi
  (cd "$dir" && for f in *; do printf '%s ' "$f"; md5sum <"$f"; done)
}

filter() {
  local binary=$1 module=$2
  shift 2
  local out err status
  out=$("$binary" "${extra[@]}" - "$@" <"$module" 2>"$work/filter.err" | md5sum)
  status=${PIPESTATUS[0]}
  # A hint that another dialect might suit is advice beside the layout, and
  # newer builds give it where older ones did not: it is left out.
  err=$(grep -v '^hint: ' "$work/filter.err" | md5sum)
  echo "$status $out $err"
}

for module in "$work"/modules/*.BAS; do
  for settings in "" "8 2" "1 1" "32767 32767"; do
    # shellcheck disable=SC2086
    a=$(in_place "$old" "$module" "$work/a" $settings)
    # shellcheck disable=SC2086
    compare "in place $(basename "$module") [$settings]" "$module" "$a" in_place "$new" "$module" "$work/b" $settings
    # shellcheck disable=SC2086
    a=$(filter "$old" "$module" $settings)
    # shellcheck disable=SC2086
    compare "filter $(basename "$module") [$settings]" "$module" "$a" filter "$new" "$module" $settings
  done
  # The dialects read the same lines by rules of their own.
  for dialect in qb64 fb; do
    a=$(filter "$old" "$module" --dialect "$dialect")
    compare "filter $(basename "$module") [--dialect $dialect]" "$module" "$a" filter "$new" "$module" --dialect "$dialect"
  done
done

for mode in --check --diff; do
  # Standard output and standard error apart: their order in one pipe is
  # the order of the writes, which the workers decide.
  a=$(cd "$work" && "$old" $mode "${extra[@]}" modules 2>"$work/tree.err" | md5sum; echo "${PIPESTATUS[0]}"; grep -v '^hint: ' "$work/tree.err" | md5sum)
  b=$(cd "$work" && "$new" $mode "${extra[@]}" modules 2>"$work/tree.err" | md5sum; echo "${PIPESTATUS[0]}"; grep -v '^hint: ' "$work/tree.err" | md5sum)
  cases=$((cases + 1))
  [[ $a == "$b" ]] || note "$mode over every module" /dev/null
done

echo "differential: $cases runs compared on $(ls "$work/modules" | wc -l) modules${extra[*]:+ with ${extra[*]}}, $differing differ"
if ((unrepeated > 0)); then
  echo "differential: $unrepeated differed once and not on a second run"
fi
if ((differing > 0)); then
  echo "differential: the modules that differ are in $work/differing"
  exit 1
fi
rm -rf "$work"
exit 0
