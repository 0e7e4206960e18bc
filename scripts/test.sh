#!/usr/bin/env bash
# Set up, build and run every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
# The desktop entry and the AppStream file are checked by their validators;
# strace fails each system call of the file operations in turn.
scripts/setup.sh desktop-file-utils appstream strace
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
