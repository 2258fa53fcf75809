#!/usr/bin/env bash
# Measures `tavlo --check` on a tree of a few thousand real-sized modules,
# on 8 processors (taskset), against `cat` of the same files on the same
# processors. Called by bench/run.sh; runs alone too.
#
# Usage: bench/tree.sh   (TAVLO_BENCH_RUNS=5, TAVLO_BENCH_SEED=6, TAVLO_BENCH_MODULES=4300 to change)
# Exit status: 0 when the goal is met, 1 when it is not, 2 when a run failed.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
runs=${TAVLO_BENCH_RUNS:-5}
seed=${TAVLO_BENCH_SEED:-6}
count=${TAVLO_BENCH_MODULES:-4300}
jobs=$(nproc 2>/dev/null || echo 2)

if [ ! -x "$build/tavlo" ] || [ ! -x "$build/gen_module" ] || [ "$root/bench/gen_module.cc" -nt "$build/gen_module" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVLO_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$jobs" --target tavlo >/dev/null
  "${CXX:-c++}" -O2 -std=c++20 -o "$build/gen_module" "$root/bench/gen_module.cc"
fi
tavlo=$build/tavlo

fail() {
  echo "bench: $*" >&2
  exit 2
}
command -v taskset >/dev/null 2>&1 || fail "taskset is missing (util-linux)"
processors=$(nproc)
[ "$processors" -ge 8 ] || echo "bench: only $processors processors; the tree is checked on those" >&2
cpus="0-$(((processors < 8 ? processors : 8) - 1))"

if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; else base=${TMPDIR:-/tmp}; fi
work=$(mktemp -d "$base/tavlo-tree.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tree"
"$build/gen_module" tree "$seed" "$count" "$work/tree"
(cd "$work" && find tree -type f -print0 | sort -z) >"$work/list"
bytes=$(cd "$work" && xargs -0 cat <list | wc -c)
cd "$work"

# shellcheck source=bench/timing.sh
. "$root/bench/timing.sh"

check_tree() { taskset -c "$cpus" "$tavlo" --check tree >/dev/null || [ $? = 1 ]; }
cat_tree() { taskset -c "$cpus" xargs -0 cat <list >/dev/null; }
check_one() { taskset -c 0 "$tavlo" --check tree >/dev/null || [ $? = 1 ]; }

# The check says the same on one processor as on eight, and names modules.
taskset -c 0 "$tavlo" --check tree >one.out || [ $? = 1 ] || fail "the check on one processor failed"
taskset -c "$cpus" "$tavlo" --check tree >many.out || [ $? = 1 ] || fail "the check on $cpus failed"
cmp -s one.out many.out || fail "one processor and several say different things"
tail -n 1 many.out | grep -q "of $count modules would change$" || fail "unexpected count: $(tail -n 1 many.out)"

: >tavlo.times
: >cat.times
: >one.times
for ((r = 0; r < 2 * runs + 1; r++)); do
  seconds check_tree >>tavlo.times
  seconds cat_tree >>cat.times
done
for ((r = 0; r < runs; r++)); do
  seconds check_one >>one.times
done
tavlo_s=$(median <tavlo.times)
cat_s=$(median <cat.times)
one_s=$(median <one.times)
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f %M -o rss taskset -c "$cpus" "$tavlo" --check tree >/dev/null || true
  rss=$(tail -n 1 rss)
else
  rss=?
fi

echo
echo "tree of $count modules, $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB, on $base; median of $((2 * runs + 1)) runs"
awk -v t="$tavlo_s" -v c="$cat_s" -v o="$one_s" -v p="$cpus" -v m="$rss" 'BEGIN {
  printf "tavlo --check on processors %s: %.4f s | cat: %.4f s | tavlo --check on one processor: %.4f s | peak memory %s KiB\n", p, t, c, o, m
  ratio = t / c
  printf "goal: check / cat on 8 processors %.2f (<= 2.0 %s)\n", ratio, ratio <= 2.0 ? "met" : "NOT met"
  exit ratio <= 2.0 ? 0 : 1
}'
