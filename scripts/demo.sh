#!/usr/bin/env bash
# Builds TAVLO and re-indents a copy of the example module in a temporary
# directory, so the tree stays clean. Shows the module before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target tavlo >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/INVENTRY.BAS "$work/"
cd "$work"
status=0
"$root/build/tavlo" inventry "$@" || status=$?
echo
echo "exit status: $status; files left: $(ls | tr '\n' ' ')"
