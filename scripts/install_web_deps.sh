#!/usr/bin/env bash
# Installs, from Debian's packages, what the playground and the editor
# extension need to be built and tested and this machine lacks: emscripten
# (the engine compiled to WebAssembly), Chromium (the page's tests), node
# and npm (the bundler, the test drivers, the packaging). Run as root on a
# fresh machine; as another user it only says what is missing.
set -uo pipefail
missing=()
command -v emcc >/dev/null 2>&1 || missing+=(emscripten)
command -v chromium >/dev/null 2>&1 || missing+=(chromium)
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
((${#missing[@]} == 0)) && exit 0
if command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
  echo "installing ${missing[*]}" >&2
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
still=()
for tool in emcc chromium node npm; do command -v $tool >/dev/null 2>&1 || still+=($tool); done
if ((${#still[@]} > 0)); then
  echo "missing: ${still[*]}; install them (as root: apt-get install emscripten chromium nodejs npm) and run again" >&2
  exit 1
fi
