#!/usr/bin/env bash
# Measures TAVLO against the copy it cannot beat: `tee NAME.@$@ < NAME.BAS`,
# which reads every byte once and writes it twice, as TAVLO writes the work
# file and the screen. Builds a Release binary in build-bench/, generates the
# modules from a seed and prints one table; its last line holds the goal figures.
#
# Usage: bench/run.sh            (TAVLO_BENCH_RUNS=5, TAVLO_BENCH_SEED=6 to change)
# Exit status: 0 when every goal is met, 1 when one is not, 2 when a run failed.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
runs=${TAVLO_BENCH_RUNS:-5}
seed=${TAVLO_BENCH_SEED:-6}
jobs=$(nproc 2>/dev/null || echo 2)

echo "building a Release binary in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVLO_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target tavlo >/dev/null
"${CXX:-c++}" -O2 -std=c++20 -o "$build/gen_module" "$root/bench/gen_module.cc"
tavlo=$build/tavlo

# tmpfs keeps the disk and the cost of fsync out of the figures.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; else base=${TMPDIR:-/tmp}; fi
work=$(mktemp -d "$base/tavlo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/master"
cd "$work"

fail() {
  echo "bench: $*" >&2
  exit 2
}

mib=1048576
echo "generating modules (seed $seed) in $work"
"$build/gen_module" structured "$seed" $((1 * mib)) master/S1.BAS
"$build/gen_module" structured "$seed" $((8 * mib)) master/S8.BAS
"$build/gen_module" structured "$seed" $((64 * mib)) master/S64.BAS
# 256 lines of 16,000 one-byte statements: 31,999 bytes a line, under the
# 32,767-byte bound of a line.
"$build/gen_module" packed "$seed" 256 16000 master/PACKED.BAS
"$build/gen_module" single "$seed" 256 16000 master/SINGLE.BAS

fresh() {  # the module as generated, and no work or backup file
  cp "master/$1.BAS" "$1.BAS"
  rm -f "$1.BAK" "$1.@\$@"
}

# shellcheck source=bench/timing.sh
. "$root/bench/timing.sh"


run_tavlo() { "$tavlo" "$1" >/dev/null; }
run_copy() { tee "$1.@\$@" <"$1.BAS" >/dev/null; }

# One checked run: status 0, the backup is the module as it was, the screen
# shows exactly the lines of the new module, and no error or marker appears.
check() {
  local name=$1 status=0
  fresh "$name"
  "$tavlo" "$name" >"$name.out" || status=$?
  [ "$status" = 0 ] || fail "$name: exit status $status: $(tail -c 200 "$name.out")"
  cmp -s "$name.BAK" "master/$name.BAS" || fail "$name: the backup differs from the module"
  ! grep -q -e ' of module TAVLO ' -e 'Nesting error detected' "$name.out" || fail "$name: $(grep -m1 -e ' of module TAVLO ' -e 'Nesting error' "$name.out")"
  tail -n +2 "$name.out" | sed 's/$/\r/' | cmp -s - "$name.BAS" || fail "$name: the screen and the module differ"
  rm -f "$name.out"
}

# Median time of TAVLO and of the copy, runs interleaved so that a change in
# the machine's load touches both; the smaller modules, quick to run and
# easily disturbed, get twice the runs and one more.
measure() {
  local name=$1 r count=$((2 * runs + 1))
  [ "$name" = S64 ] && count=$runs
  : >"$name.tavlo"
  : >"$name.copy"
  for ((r = 0; r < count; r++)); do
    fresh "$name"
    seconds run_tavlo "$name" >>"$name.tavlo"
    rm -f "$name.@\$@"
    seconds run_copy "$name" >>"$name.copy"
  done
  tavlo_s=$(median <"$name.tavlo")
  copy_s=$(median <"$name.copy")
}

peak_kib() {  # peak resident memory of one run of TAVLO on $1, in KiB
  fresh "$1"
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$1.rss" "$tavlo" "$1" >/dev/null
    tail -n 1 "$1.rss"
  else
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$tavlo" "$1"
  fi
}

for name in S1 S8 S64 PACKED SINGLE; do check "$name"; done
cmp -s PACKED.BAS SINGLE.BAS || fail "packed and one-per-line statements give different modules"

echo
echo "median of $runs runs at 64 MiB and $((2 * runs + 1)) below, on $base, standard output to /dev/null; MB = 10^6 bytes"
printf '%-26s %8s %9s %9s %9s %9s %7s\n' module MB "tavlo s" "tavlo MB/s" "copy s" "copy MB/s" ratio
declare -A time_of ratio_of time_on
for name in S1 S8 S64 PACKED SINGLE; do
  measure "$name"
  bytes=$(stat -c %s "master/$name.BAS")
  case $name in
    PACKED) label="16,000 statements a line" ;;
    SINGLE) label="one statement a line" ;;
    *) label="structured ${name#S} MiB" ;;
  esac
  time_of[$name]=$tavlo_s
  ratio_of[$name]=$(awk -v t="$tavlo_s" -v c="$copy_s" 'BEGIN { printf "%.2f", t / c }')
  awk -v l="$label" -v b="$bytes" -v t="$tavlo_s" -v c="$copy_s" -v r="${ratio_of[$name]}" \
    'BEGIN { printf "%-26s %8.2f %9.4f %9.1f %9.4f %9.1f %7s\n", l, b / 1e6, t, b / 1e6 / t, c, b / 1e6 / c, r }'
done

rss1=$(peak_kib S1)
rss64=$(peak_kib S64)
echo
echo "peak resident memory: 1 MiB module $rss1 KiB, 64 MiB module $rss64 KiB"

goals=0
awk -v ratio="${ratio_of[S64]}" -v r1="$rss1" -v r64="$rss64" -v t8="${time_of[S8]}" -v t64="${time_of[S64]}" \
  -v tp="${time_of[PACKED]}" -v ts="${time_of[SINGLE]}" '
  function verdict(ok) { if (!ok) bad = 1; return ok ? "met" : "NOT met" }
  BEGIN {
    rss = (r64 - r1) / 1024; growth = t64 / t8; lines = tp / ts
    printf "goals: copy ratio at 64 MiB %.2f (<= 3.0 %s) | memory 64 MiB - 1 MiB %.2f MiB (<= 2 %s) | time 64 MiB / 8 MiB %.2f (<= 9 %s) | packed / one per line %.2f (<= 3 %s)\n",
      ratio, verdict(ratio <= 3.0), rss, verdict(rss <= 2), growth, verdict(growth <= 9), lines, verdict(lines <= 3)
    exit bad
  }' || goals=1

# The 64 MiB module on 1, 2, 4 and 8 processors and on all of them, in place
# against tee and as the filter against cat, each pair side by side on the
# same processors.
on() {  # runs "$@" on the processors $1 ("all": wherever the system likes)
  local cpus=$1
  shift
  if [ "$cpus" = all ] || ! command -v taskset >/dev/null 2>&1; then "$@"; else taskset -c "$cpus" "$@"; fi
}
in_place_on() { on "$1" "$tavlo" S64 >/dev/null; }
copy_on() { on "$1" tee "S64.@\$@" <S64.BAS >/dev/null; }
filter_on() { on "$1" "$tavlo" - <S64.BAS >/dev/null; }
cat_on() { on "$1" cat S64.BAS >/dev/null; }
declare -A place_of filter_of
spread() {  # the least and the greatest ratio of the times in $1 to those in $2, line by line
  paste "$1" "$2" | awk '$2 > 0 { r = $1 / $2; if (n++ == 0 || r < lo) lo = r; if (r > hi) hi = r }
    END { printf "%.2f-%.2f", lo, hi }'
}
echo
echo "64 MiB module by processors, median of $runs runs: in place / tee and filter / cat"
echo "(pairs: the least and the greatest ratio of one run to the copy run beside it)"
printf '%-12s %9s %9s %7s %11s %9s %9s %7s %11s\n' processors "tavlo s" "tee s" ratio pairs "filter s" "cat s" ratio pairs
for count in 1 2 4 8 all; do
  if [ "$count" = all ]; then cpus=all; else
    [ "$count" -le "$jobs" ] || continue
    cpus=0-$((count - 1))
  fi
  : >p.tavlo
  : >p.tee
  : >p.filter
  : >p.cat
  for ((r = 0; r < runs; r++)); do
    fresh S64
    seconds in_place_on "$cpus" >>p.tavlo
    rm -f "S64.@\$@"
    seconds copy_on "$cpus" >>p.tee
    fresh S64
    seconds filter_on "$cpus" >>p.filter
    seconds cat_on "$cpus" >>p.cat
  done
  t=$(median <p.tavlo) c=$(median <p.tee) f=$(median <p.filter) k=$(median <p.cat)
  place_of[$count]=$(awk -v t="$t" -v c="$c" 'BEGIN { printf "%.2f", t / c }')
  filter_of[$count]=$(awk -v t="$f" -v c="$k" 'BEGIN { printf "%.2f", t / c }')
  time_on[$count]=$t
  printf '%-12s %9.4f %9.4f %7s %11s %9.4f %9.4f %7s %11s\n' "$count" "$t" "$c" "${place_of[$count]}" \
    "$(spread p.tavlo p.tee)" "$f" "$k" "${filter_of[$count]}" "$(spread p.filter p.cat)"
done
awk -v p1="${place_of[1]:-0}" -v f1="${filter_of[1]:-0}" -v p8="${place_of[8]:-0}" -v t1="${time_on[1]:-0}" \
  -v t2="${time_on[2]:-0}" -v t4="${time_on[4]:-0}" -v t8="${time_on[8]:-0}" -v tall="${time_on[all]:-0}" '
  function verdict(ok) { if (!ok) bad = 1; return ok ? "met" : "NOT met" }
  BEGIN {
    printf "processor goals: 1 in place / tee %.2f (<= 3.0 %s) | 1 filter / cat %.2f (<= 3.0 %s) | 8 in place / tee %.2f (<= 1.5 %s) | 2 and 4 no slower than 1 (%s) | all no slower than 8 (%s)\n",
      p1, verdict(p1 <= 3.0), f1, verdict(f1 <= 3.0), p8, verdict(p8 <= 1.5),
      verdict(t2 <= t1 * 1.05 && t4 <= t1 * 1.05), verdict(tall <= t8 * 1.05)
    exit bad
  }' || goals=1

# The filter in each style on the same modules, runs interleaved: the
# modern style keeps each line whole and writes only the blanks before it.
style_on() { "$tavlo" --style "$1" - <"$2.BAS" >/dev/null; }
echo
echo "the filter by style, median of $runs runs"
printf '%-12s %11s %11s %7s\n' module "classic s" "modern s" ratio
declare -A style_ratio
for name in S8 S64 PACKED SINGLE; do
  fresh "$name"
  "$tavlo" --style modern - <"$name.BAS" >"$name.modern" || fail "$name: the modern style failed"
  "$tavlo" --style modern - <"$name.modern" | cmp -s - "$name.modern" || fail "$name: a second modern run changes it"
  ! grep -q 'Nesting error detected' "$name.modern" || fail "$name: the modern style flagged its nesting"
  rm -f "$name.modern"
  : >s.classic
  : >s.modern
  for ((r = 0; r < runs; r++)); do
    seconds style_on classic "$name" >>s.classic
    seconds style_on modern "$name" >>s.modern
  done
  c=$(median <s.classic) m=$(median <s.modern)
  style_ratio[$name]=$(awk -v m="$m" -v c="$c" 'BEGIN { printf "%.2f", m / c }')
  printf '%-12s %11.4f %11.4f %7s\n' "$name" "$c" "$m" "${style_ratio[$name]}"
done
awk -v r8="${style_ratio[S8]}" -v r64="${style_ratio[S64]}" -v rp="${style_ratio[PACKED]}" -v rs="${style_ratio[SINGLE]}" '
  function verdict(ok) { if (!ok) bad = 1; return ok ? "met" : "NOT met" }
  BEGIN {
    printf "style goals: modern / classic at 8 MiB %.2f, at 64 MiB %.2f, packed %.2f, one a line %.2f (each <= 1.0 %s)\n",
      r8, r64, rp, rs, verdict(r8 <= 1.0 && r64 <= 1.0 && rp <= 1.0 && rs <= 1.0)
    exit bad
  }' || goals=1

# A tree of a few thousand modules, checked on 8 processors against cat.
tree=0
bash "$root/bench/tree.sh" || tree=$?
[ "$tree" -le 1 ] || exit 2
exit $((goals | tree))
