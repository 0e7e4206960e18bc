#!/usr/bin/env bash
# Set up, build and run every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
# The desktop entry and the AppStream file are checked by their validators;
# strace fails each system call of the file operations in turn; the package is
# built with dpkg-dev and unpacked, the manual pages rendered with man-db; the
# lower floors are compiled for arm64 by the cross compiler; the screen-reader
# check runs the window on its own buses under Xvfb; sshfs over OpenSSH's SFTP
# server makes the share whose server the tests freeze.
scripts/setup.sh desktop-file-utils appstream strace dpkg-dev man-db g++-aarch64-linux-gnu \
  at-spi2-core python3-pyatspi dbus xvfb xdotool sshfs openssh-sftp-server
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
