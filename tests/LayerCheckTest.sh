#!/usr/bin/env bash
# The layer check against a copy of the tree: untouched it passes; with one
# breach planted it fails and names the planted file.
# usage: LayerCheckTest.sh [PROJECT_DIR]
set -euo pipefail
project=$(cd "${1:-$(dirname "$0")/..}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only what the check reads.
mkdir "$work/pristine"
(cd "$project" && find src tests -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.in' -o -name CMakeLists.txt \) \
   -print0 | xargs -0 cp --parents -t "$work/pristine")

# expected | file the planted lines are appended to (made if absent) | planted lines
cases=(
  'pass||'
  'fail|src/engine/Planted.h|#include "window/MainWindow.h"'
  'fail|src/engine/Planted.h|#include <window/MainWindow.h>'
  'fail|src/window/Planted.h|#include "support/FakePlatformServices.h"'
  'fail|src/engine/CMakeLists.txt|Target_Link_Libraries (dunmarrow_engine PRIVATE dunmarrow_window)'
  'fail|src/results/CMakeLists.txt|target_link_libraries(dunmarrow_results\n  PUBLIC\n    dunmarrow_actions)'
  'fail|tests/engine/PlantedTest.cpp|#include "results/ReportListModel.h"'
  'fail|tests/results/CMakeLists.txt|dunmarrow_add_test(PlantedTest PlantedTest.cpp LIBS dunmarrow_window)'
  'fail|tests/base/PlantedTest.cpp|#include "WindowFixture.h"'
)

failures=0
for row in "${cases[@]}"; do
  IFS='|' read -r expected file lines <<<"$row"
  rm -rf "$work/tree" && cp -a "$work/pristine" "$work/tree"
  [ -z "$file" ] || printf '\n%b\n' "$lines" >>"$work/tree/$file"
  if output=$("$project/scripts/check-layers.sh" "$work/tree" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$expected" ] || { [ "$got" = fail ] && ! grep -qF "$file:" <<<"$output"; }; then
    echo "FAIL: ${file:-the untouched tree} with '$lines': expected $expected naming the file, got $got:"
    echo "$output"
    failures=$((failures + 1))
  fi
done
echo "LayerCheckTest: ${#cases[@]} cases, $failures failed"
[ "$failures" = 0 ]
