#!/usr/bin/env bash
# Set up, build and run every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
# The desktop entry and the AppStream file are checked by their validators;
# strace fails each system call of the file operations, and of a search on an
# ext4 image made by mkfs.ext4 (e2fsprogs) on a loop device (losetup, in mount),
# in turn; the package is
# built with dpkg-dev and unpacked, the manual pages rendered with man-db; the
# lower floors are compiled for arm64 by the cross compiler; the screen-reader
# check runs the window on its own buses under Xvfb; trash-cli's trash-restore
# puts back a file that the trash test trashed on a disk it had filled.
scripts/setup.sh desktop-file-utils appstream strace e2fsprogs mount dpkg-dev man-db g++-aarch64-linux-gnu \
  at-spi2-core python3-pyatspi dbus xvfb xdotool trash-cli
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
