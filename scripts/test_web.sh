#!/usr/bin/env bash
# Builds the playground and the VS Code extension and runs their tests
# against the real filter and language server: the page in headless
# Chromium from file://, the extension's package and its client code under
# node. Installs what it lacks first (scripts/install_web_deps.sh).
# Usage: scripts/test_web.sh [TAVLO-BINARY] [WORK-DIR]
#        scripts/test_web.sh --if-available ...  (exit 77, skipped, when a tool
#        is missing and cannot be installed here)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
optional=false
if [ "${1:-}" = "--if-available" ]; then
  optional=true
  shift
fi
tavlo=$(realpath "${1:-$root/build/tavlo}")
work=$(realpath -m "${2:-$root/build-web}")
if ! bash "$root/scripts/install_web_deps.sh"; then
  if $optional && [ "${CI:-}" != true ]; then
    echo "skipped: emscripten, chromium, node or npm is missing (scripts/install_web_deps.sh says which)" >&2
    exit 77
  fi
  exit 1
fi
[ -x "$tavlo" ] || { echo "no tavlo binary at $tavlo: build it first" >&2; exit 1; }
mkdir -p "$work"
bash "$root/scripts/build-web.sh" "$work/wasm" "$work/page"
# Modules of random pieces and structured ones, as the differential tool
# makes them: any byte, every kind of line end, Ctrl-Z tails.
"${CXX:-c++}" -O2 -std=c++20 -o "$work/gen_module" "$root/bench/gen_module.cc"
rm -rf "$work/generated"
mkdir -p "$work/generated"
for ((i = 0; i < 8; i++)); do
  "$work/gen_module" rough $((700 + i)) $((100 + (i * 7919) % 60000)) "$work/generated/R$i.BAS"
done
for ((i = 0; i < 3; i++)); do
  "$work/gen_module" structured $((700 + i)) $((1000 + (i * 104729) % 200000)) "$work/generated/S$i.BAS"
done
(cd "$root/web" && node test/playground_test.mjs "$tavlo" "$work/page" "$root" "$work/playground.png" "$work/generated")
bash "$root/scripts/build-vscode.sh" "$work/tavlo.vsix"
(cd "$root/editors/vscode" && node test/extension_test.js "$tavlo" "$work/tavlo.vsix" "$root" "$work/generated")
