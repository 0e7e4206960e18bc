#!/usr/bin/env bash
# Keeps the source tree shaped as ARCHITECTURE.md draws it:
#  - every include of our own headers names its folder ("engine/SizeUnit.h")
#    and points to the same floor or one beneath it, never up;
#  - each folder under src/ builds exactly one library or program;
#  - no code line names a control by its layout name (PushButton17, Text2,
#    Combo3, ...) or by a number (pushButton(17), text(2)): those names live on
#    only in strings (object names, settings keys, report locations) and comments.
# usage: check-layers.sh [PROJECT_DIR]; prints every breach and exits 1 if any.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The folders each floor may include, itself among them.
declare -A allowed=(
  [base]="base"
  [engine]="base engine"
  [results]="base engine results"
  [actions]="base engine results actions"
  [window]="base engine results actions window"
  [cli]="base engine cli"
  [app]="base engine results actions window app"
)

breaches=0
breach() {
  echo "$1"
  breaches=$((breaches + 1))
}

for dir in src/*/; do
  dir=${dir%/}
  floor=$(basename "$dir")
  [ -n "$(find "$dir" -type f -print -quit)" ] || continue # left behind empty by a move
  if [ -z "${allowed[$floor]+set}" ]; then
    breach "$dir: a folder that no floor of the layout names"
    continue
  fi
  targets=$(grep -cE '^\s*add_(library|executable)\(' "$dir/CMakeLists.txt" || true)
  [ "$targets" = 1 ] || breach "$dir/CMakeLists.txt: builds $targets targets instead of one"
  if grep -qE '^\s*target_sources\(' "$dir/CMakeLists.txt"; then
    breach "$dir/CMakeLists.txt: adds sources to a target of another folder"
  fi
  while IFS=: read -r file line header; do
    target=${header%%/*}
    if [ "$target" = "$header" ]; then
      breach "$file:$line: \"$header\" names no folder"
    elif [[ " ${allowed[$floor]} " != *" $target "* ]]; then
      breach "$file:$line: $floor includes \"$header\", a floor it may not reach"
    elif [ ! -f "src/$header" ] && [ ! -f "src/$header.in" ]; then # .in: made by the build
      breach "$file:$line: \"$header\" does not exist"
    fi
  done < <(grep -rnoE '^\s*#\s*include\s+"[^"]+"' --include='*.h' --include='*.cpp' "$dir" \
             | sed -E 's/:\s*#\s*include\s+"([^"]+)"$/:\1/')
done

# Strings and // comments are blanked out before looking for layout names in code.
layoutNames='\b(Form1|Frame1|PushButton[0-9]+|Text[1-5]|Combo[1-5]|Option[1-4]|ListView[12]|Check1|Image1)\b'
numbered='\b(pushButton|text|combo|option|listView|frame)\( *[0-9]+ *\)'
while IFS= read -r hit; do
  breach "$hit: a control named by its layout name or number"
done < <(find src -name '*.h' -o -name '*.cpp' | sort | while read -r file; do
           sed -E 's/"([^"\\]|\\.)*"/""/g; s#//.*$##' "$file" \
             | grep -nE "$layoutNames|$numbered" | sed "s#^#$file:#" || true
         done)

if [ "$breaches" -gt 0 ]; then
  echo "check-layers: $breaches breach(es)"
  exit 1
fi
echo "check-layers: every include points down a floor; every folder builds one target; controls go by role"
