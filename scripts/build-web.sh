#!/usr/bin/env bash
# Builds the playground into dist/web/: the engine compiled to WebAssembly
# with Debian's emscripten (build-wasm/), then the page's script, its worker
# and the module bundled by esbuild into files that load from file:// as
# from any static host.
# Usage: scripts/build-web.sh [wasm-build-dir] [out-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
wasm_build=$(realpath -m "${1:-$root/build-wasm}")
bash "$root/scripts/install_web_deps.sh"
export NODE_PATH=/usr/share/nodejs
jobs=$(nproc 2>/dev/null || echo 2)
((jobs > 3)) && jobs=3
emcmake cmake -S "$root" -B "$wasm_build" -DCMAKE_BUILD_TYPE=Release -DTAVLO_TESTS=OFF >/dev/null
cmake --build "$wasm_build" -j "$jobs" --target tavlo_web
cd "$root/web"
[ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund
out=$(realpath -m "${2:-$root/dist/web}")
node build.mjs "$wasm_build/tavlo.js" "$out"
echo "playground: $out/index.html"
