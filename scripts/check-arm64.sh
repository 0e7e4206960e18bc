#!/usr/bin/env bash
# Compiles every source file of the Qt Core floors (base, settings, engine) for
# 64-bit ARM with Debian's cross compiler, without linking: code that only
# builds on x86 (its builtins, intrinsics, assembly) cannot come back unnoticed.
# Needs g++-aarch64-linux-gnu and the Qt Core headers.
# usage: check-arm64.sh BUILD_DIR  (for the headers the build generates)
set -euo pipefail
build=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."

compile() {
  local file=$1
  shift
  aarch64-linux-gnu-g++ -std=c++20 -fsyntax-only -fPIC "$@" "$file" 2>&1 \
    | grep -E 'error: ' | head -3 | sed "s|^|arm64: |" || true
}
export -f compile
# shellcheck disable=SC2046 # the flags are words
failed=$(find src/base src/settings src/engine -name '*.cpp' -print0 | sort -z \
  | xargs -0 -P "$(nproc)" -I{} bash -c 'compile "$@"' _ {} -I src -I "$build/generated" $(pkg-config --cflags Qt6Core))
if [ -n "$failed" ]; then
  echo "$failed"
  echo "check-arm64: $(echo "$failed" | sed -nE 's/^arm64: ([^:]+):.*/\1/p' | sort -u | wc -l) file(s) do not compile for arm64"
  exit 1
fi
echo "check-arm64: every file of base, settings and engine compiles for arm64"
