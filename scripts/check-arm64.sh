#!/usr/bin/env bash
# Compiles every source file of the Qt Core floors (base, settings, engine) for
# 64-bit ARM with Debian's cross compiler, without linking: code that only
# builds on x86 (its builtins, intrinsics, assembly) cannot come back unnoticed.
# Needs g++-aarch64-linux-gnu and the Qt Core headers.
# usage: check-arm64.sh BUILD_DIR  (for the headers the build generates)
set -euo pipefail
build=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."

# Qt Core's headers parsed once for every file rather than once each: most of
# what a file costs to check.
shared=$(mktemp -d)
trap 'rm -rf "$shared"' EXIT
# shellcheck disable=SC2046 # the flags are words
read -r -a flags <<<"-std=c++20 -fPIC -I src -I $build/generated $(pkg-config --cflags Qt6Core)"
grep -rhoE '^#include <Q[A-Za-z]+>' src/base src/settings src/engine | sort -u >"$shared/qt.h"
aarch64-linux-gnu-g++ "${flags[@]}" -x c++-header "$shared/qt.h" -o "$shared/qt.h.gch"

compile() {
  local file=$1
  shift
  aarch64-linux-gnu-g++ -fsyntax-only "$@" "$file" 2>&1 \
    | grep -E 'error: ' | head -3 | sed "s|^|arm64: |" || true
}
export -f compile
failed=$(find src/base src/settings src/engine -name '*.cpp' -print0 | sort -z \
  | xargs -0 -P "$(nproc)" -I{} bash -c 'compile "$@"' _ {} "${flags[@]}" -Winvalid-pch -include "$shared/qt.h")
if [ -n "$failed" ]; then
  echo "$failed"
  echo "check-arm64: $(echo "$failed" | sed -nE 's/^arm64: ([^:]+):.*/\1/p' | sort -u | wc -l) file(s) do not compile for arm64"
  exit 1
fi
echo "check-arm64: every file of base, settings and engine compiles for arm64"
