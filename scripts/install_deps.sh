#!/usr/bin/env bash
# Installs, from Debian's packages, what building TAVLO (and, with --tests,
# testing it) needs and this machine lacks. Run as root on a fresh machine;
# as another user it only says what is missing.
# Usage: scripts/install_deps.sh [--tests]
set -uo pipefail

# A Debian package and how to tell it is there.
have() {
  case $1 in
    g++) command -v g++ >/dev/null 2>&1 ;;
    cmake) command -v cmake >/dev/null 2>&1 ;;
    make) command -v make >/dev/null 2>&1 ;;
    pkg-config) command -v pkg-config >/dev/null 2>&1 ;;
    libeditorconfig-dev) [ -f /usr/include/editorconfig/editorconfig.h ] ;;
    nlohmann-json3-dev) [ -f /usr/include/nlohmann/json.hpp ] ;;
    libgit2-dev) [ -f /usr/include/git2.h ] ;;
    libgtest-dev) [ -n "$(ls /usr/lib/*/cmake/GTest/GTestConfig.cmake /usr/lib/cmake/GTest/GTestConfig.cmake 2>/dev/null)" ] ;;
    neovim) command -v nvim >/dev/null 2>&1 ;;
    pre-commit) command -v pre-commit >/dev/null 2>&1 ;;
    git) command -v git >/dev/null 2>&1 ;;
    *) dpkg -s "$1" >/dev/null 2>&1 ;;
  esac
}

packages=(g++ cmake make pkg-config libeditorconfig-dev nlohmann-json3-dev libgit2-dev)
if [ "${1:-}" = "--tests" ]; then
  # GoogleTest for the suite; Neovim and pre-commit are the real clients of
  # the language server and of the hooks in their end-to-end tests.
  packages+=(libgtest-dev neovim pre-commit git)
fi

missing=()
for package in "${packages[@]}"; do
  have "$package" || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

if command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
  echo "installing ${missing[*]}" >&2
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
still=()
for package in "${missing[@]}"; do
  have "$package" || still+=("$package")
done
if ((${#still[@]} > 0)); then
  echo "missing: ${still[*]}; install them (as root: apt-get install ${still[*]}) and run again" >&2
  exit 1
fi
