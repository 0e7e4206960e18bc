#!/usr/bin/env bash
# Runs the test suite N times as CI does (ctest -j2, headless, from a build)
# while busy loops keep the processors loaded, and lists the tests that failed
# at least once. A test that waits on a sleep or on how far a thread has come
# fails here first.
#
# usage: scripts/stress-tests.sh N [BUILD_DIR] [-- CTEST_ARGUMENT...]
#   BUILD_DIR defaults to build/; arguments after -- go to ctest (-R NAME to
#   stress one test). STRESS_BUSY_LOOPS sets the number of busy loops (2).
# Exits 0 when every run passed, 1 when some test failed, 2 on bad usage.
set -uo pipefail

usage() {
  sed -n '7,10p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

[[ $# -ge 1 && $1 =~ ^[1-9][0-9]*$ ]] || usage
runs=$1
shift
build=build
if [[ $# -ge 1 && $1 != -- ]]; then
  build=$1
  shift
fi
if [[ $# -ge 1 ]]; then
  [[ $1 == -- ]] || usage
  shift
fi
[[ -f $build/CTestTestfile.cmake ]] || { echo "no CTest build in $build" >&2; exit 2; }

logs=$(mktemp -d "${TMPDIR:-/tmp}/dunmarrow-stress.XXXXXX")
busy=()
ctest_pid=
end_busy_loops() {
  local pid
  # The interrupted run's whole group, so that its tests end too (and clean up,
  # as they do on Ctrl+C).
  [[ -n $ctest_pid ]] && kill -INT -- "-$ctest_pid" 2>/dev/null
  for pid in "${busy[@]}"; do
    kill "$pid" 2>/dev/null
  done
  for pid in "${busy[@]}"; do
    wait "$pid" 2>/dev/null
  done
  busy=()
}
trap end_busy_loops EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Each loop also ends by itself once this script is gone, even killed by SIGKILL.
for ((i = 0; i < ${STRESS_BUSY_LOOPS:-2}; ++i)); do
  (while kill -0 $$ 2>/dev/null; do :; done) &
  busy+=("$!")
done

declare -A failed=()
for ((run = 1; run <= runs; ++run)); do
  log=$logs/run-$run.log
  # In the background, so that a signal to this script is handled at once, and
  # (job control on) in a process group of its own that takes Ctrl+C.
  set -m
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" -j2 --output-on-failure "$@" >"$log" 2>&1 &
  ctest_pid=$!
  set +m
  wait "$ctest_pid"
  status=$?
  ctest_pid=
  # ctest lists each failed test as "  12 - Name (Failed)" after this line.
  names=$(sed -n '/^The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]\{1,\} - \([^ ]*\) (.*/\1/p')
  if [[ $status -ne 0 && -z $names ]]; then
    names="(ctest itself, status $status)"
  fi
  summary=$(grep -m1 'tests passed' "$log" || echo "status $status")
  echo "run $run of $runs: $summary"
  while IFS= read -r name; do
    [[ -n $name ]] && failed[$name]=$((${failed[$name]:-0} + 1))
  done <<<"$names"
done

end_busy_loops
echo "logs: $logs"
if [[ ${#failed[@]} -eq 0 ]]; then
  echo "every test passed in all $runs runs"
  exit 0
fi
echo "failed at least once (failures of $runs runs):"
for name in "${!failed[@]}"; do
  echo "  ${failed[$name]}  $name"
done | sort -k2
exit 1
