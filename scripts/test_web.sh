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
work=${2:-$root/build-web}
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
(cd "$root/web" && node test/playground_test.mjs "$tavlo" "$work/page" "$root" "$work/playground.png")
bash "$root/scripts/build-vscode.sh" "$work/tavlo.vsix"
(cd "$root/editors/vscode" && node test/extension_test.js "$tavlo" "$work/tavlo.vsix" "$root")
