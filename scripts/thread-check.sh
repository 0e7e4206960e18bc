#!/bin/bash
# Builds the engine's tests with ThreadSanitizer and runs those where the
# read queue's workers and the walk share state. Fails on any report.
# Not part of the test command: the build takes a few minutes more.
# usage: scripts/thread-check.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-tsan}
flags=-fsanitize=thread
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" > /dev/null
tests=(ReadQueueTest SearchFolderTest)
cmake --build "$build" -j "$(nproc)" --target "${tests[@]}" > /dev/null
status=0
for test in "${tests[@]}"; do
    log=$(mktemp)
    # The tests fork helpers (setpriv) from a process with threads.
    TSAN_OPTIONS="halt_on_error=0 die_after_fork=0" QT_QPA_PLATFORM=offscreen \
        "$build/tests/engine/$test" > /dev/null 2> "$log" || status=1
    reports=$(grep -c "WARNING: ThreadSanitizer" "$log" || true)
    echo "$test: $reports reports"
    [ "$reports" = 0 ] || { sed -n '/WARNING: ThreadSanitizer/,/^$/p' "$log" | head -60; status=1; }
    rm -f "$log"
done
exit $status
