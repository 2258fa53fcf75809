#!/usr/bin/env bash
# Packages the VS Code extension (editors/vscode/) into a .vsix with
# @vscode/vsce, its npm packages installed from package-lock.json.
# Usage: scripts/build-vscode.sh [OUT.vsix]   (default dist/tavlo.vsix)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/dist/tavlo.vsix}")
mkdir -p "$(dirname "$out")"
cd "$root/editors/vscode"
[ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund
npx --no-install vsce package --allow-missing-repository --out "$out" >/dev/null
echo "extension: $out"
