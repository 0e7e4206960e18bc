#!/usr/bin/env bash
# Set up, build and run every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
# The desktop entry and the AppStream file are checked by their validators;
# the screen-reader check runs the window on its own buses under Xvfb.
scripts/setup.sh desktop-file-utils appstream \
  at-spi2-core python3-pyatspi dbus xvfb xdotool
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
