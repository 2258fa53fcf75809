#!/usr/bin/env bash
# Builds the last landed commit, the one scripts/differential.base names, in
# a git worktree of its own and compares its binary with NEW on generated
# modules (scripts/differential.sh): any difference fails.
#
# scripts/differential.base holds the full hash of the commit that the
# change being landed starts from; each landing writes there the commit it
# lands on (`git rev-parse HEAD > scripts/differential.base` before the
# change is committed, or `git rev-parse main`). A landing that changes
# the output on purpose writes `changed` instead, and the comparison is
# skipped, saying so, for that landing only; or, when it changes the output
# first and then reworks the code, the commit where its changes of output
# were complete, so that the rework is still compared. Nothing is fetched:
# the commit must be in the clone's history, and an ancestor of HEAD.
#
# Usage: scripts/differential_base.sh NEW [COUNT] [DIR]
#   NEW    the new build's tavlo
#   COUNT  random modules for scripts/differential.sh (default 40), and a
#          quarter as many for each of its runs in the modern style
#   DIR    where the old commit is checked out and built (default build-base)
set -euo pipefail
cd "$(dirname "$0")/.."
new=$(realpath "$1")
count=${2:-40}
dir=${3:-build-base}
base=$(tr -d '[:space:]' <scripts/differential.base)
if [[ $base == changed ]]; then
  echo "differential: this landing changes the output on purpose; no comparison with the last landed commit"
  exit 0
fi
if ! git cat-file -e "$base^{commit}" 2>/dev/null; then
  echo "differential: $base (scripts/differential.base) is no commit of this clone" >&2
  exit 2
fi
if ! git merge-base --is-ancestor "$base" HEAD; then
  echo "differential: $base (scripts/differential.base) is not an ancestor of HEAD" >&2
  exit 2
fi
jobs=$(nproc 2>/dev/null || echo 2)
rm -rf "$dir"
git worktree prune
git worktree add --detach --quiet "$dir/source" "$base"
trap 'git worktree remove --force "$dir/source" >/dev/null 2>&1 || true' EXIT
cmake -S "$dir/source" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir/build" -j "$jobs" --target tavlo >/dev/null
echo "differential: $(git rev-parse --short "$base") against this build"
bash scripts/differential.sh "$dir/build/tavlo" "$new" "$count"
# The modern style, plain and with every setting of its own, on fewer
# modules, when the old build has it.
if "$dir/build/tavlo" --style modern --indent-style tab --case-indent --label-indent - </dev/null >/dev/null 2>&1; then
  bash scripts/differential.sh "$dir/build/tavlo" "$new" $(((count + 3) / 4)) 2 -- --style modern
  bash scripts/differential.sh "$dir/build/tavlo" "$new" $(((count + 3) / 4)) 3 -- --style modern --indent-style tab --case-indent --label-indent
else
  echo "differential: $(git rev-parse --short "$base") has no modern style to compare"
fi
