#!/usr/bin/env bash
# Times the language server on a structured module of about 1 MiB: the
# median over TAVLO_BENCH_RUNS (default 5) of the time from a formatting
# request to its answer, through the real `tavlo --lsp` and its pipes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
runs=${TAVLO_BENCH_RUNS:-5}
seed=${TAVLO_BENCH_SEED:-6}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVLO_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target tavlo >/dev/null
"${CXX:-c++}" -O2 -std=c++20 -o "$build/gen_module" "$root/bench/gen_module.cc"
"${CXX:-c++}" -O2 -std=c++20 -I"$root/tests" -o "$build/lsp_bench" "$root/bench/lsp_bench.cc" "$root/tests/lsp_client.cc"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/gen_module" structured "$seed" 1048576 "$work/S1.BAS"
"$build/lsp_bench" "$build/tavlo" "$work/S1.BAS" "$runs"
