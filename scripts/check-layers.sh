#!/usr/bin/env bash
# Keeps the source tree shaped as ARCHITECTURE.md draws it:
#  - every include of our own headers, in quotes or in angle brackets, names
#    its folder ("engine/SizeUnit.h") and points to the same floor or one
#    beneath it, never up; every project library a CMakeLists.txt links
#    (target_link_libraries, link_libraries, or LIBS of a test) is of the same
#    floor or beneath;
#  - tests/<floor>/ keeps the floors of src/<floor>/; a test may also include,
#    unqualified, a header beside it or one of tests/support, and the .moc
#    the build makes of it;
#  - each folder under src/ builds exactly one library or program;
#  - in src/window only the main window's own files include window/MainWindow.h:
#    the window assembles its handlers and hands each what it acts on;
#  - no code line names a control by its layout name (PushButton17, Text2,
#    Combo3, ...) or by a number (pushButton(17), text(2)): those names live on
#    only in strings (object names, settings keys, report locations) and comments.
# usage: check-layers.sh [PROJECT_DIR]; prints every breach and exits 1 if any.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Each floor with the floors right beneath it; a floor reaches itself and all
# that lies beneath, however deep. A new floor is one more line, and the floors
# that use it name it: a settings floor on Qt Core would be "settings: base",
# and window's line would become "window: actions settings".
# support is tests/support: fakes of the ground floor's interfaces, which the
# tests of every floor may use and no code under src/ may.
floorTable='
base:
engine: base
settings: base
results: engine
actions: results
window: actions settings
cli: engine
app: window
support: base
'
declare -A beneath reach
while IFS=: read -r floor under; do
  [ -n "$floor" ] && beneath[$floor]=$under
done <<<"$floorTable"
for floor in "${!beneath[@]}"; do
  todo=$floor
  while read -r next todo <<<"$todo" && [ -n "$next" ]; do
    [ -n "${beneath[$next]+set}" ] || { echo "check-layers: the floor table has no line for $next"; exit 2; }
    [[ " ${reach[$floor]-} " == *" $next "* ]] && continue
    reach[$floor]+=" $next"
    todo+=" ${beneath[$next]}"
  done
done

breaches=0
breach() {
  echo "$1"
  breaches=$((breaches + 1))
}

# The floor folders that hold files (a folder left empty by a move does not
# count), and their CMakeLists.txt.
folders=() lists=()
while read -r dir; do
  dir=${dir%/}
  if [ -z "${beneath[${dir#*/}]+set}" ] || [ "$dir" = src/support ]; then
    breach "$dir: a folder that no floor of the layout names"
    continue
  fi
  folders+=("$dir")
  [ ! -f "$dir/CMakeLists.txt" ] || lists+=("$dir/CMakeLists.txt")
done < <(find src/*/ tests/*/ -type f -printf '%H\n' | sort -u)

# The floor of file $1 (src/<floor>/... or tests/<floor>/...) in $floor, and
# what it may reach in $REPLY: its floor's reach, and for a test also tests/support.
reachOf() {
  floor=${1#*/} floor=${floor%%/*}
  REPLY=${reach[$floor]}
  [[ $1 == tests/* ]] && REPLY+=" support"
  return 0
}

for dir in "${folders[@]}"; do
  [[ $dir == src/* ]] || continue
  [ -f "$dir/CMakeLists.txt" ] || { breach "$dir: builds nothing (no CMakeLists.txt)"; continue; }
  targets=$(grep -cE '^\s*add_(library|executable)\(' "$dir/CMakeLists.txt" || true)
  [ "$targets" = 1 ] || breach "$dir/CMakeLists.txt: builds $targets targets instead of one"
  if grep -qE '^\s*target_sources\(' "$dir/CMakeLists.txt"; then
    breach "$dir/CMakeLists.txt: adds sources to a target of another folder"
  fi
done

# Includes, as file:line:<form><header> with form " or <.
while IFS=: read -r file line header; do
  form=${header:0:1} header=${header:1}
  dir=${file%/*}
  reachOf "$file"
  target=${header%%/*}
  if [ "$target" = "$header" ]; then
    # Unqualified: a system header in angle brackets; in quotes only a test's
    # neighbour, a support header or its own .moc.
    [ "$form" = '"' ] || continue
    if [[ $dir == src/* ]]; then
      breach "$file:$line: \"$header\" names no folder"
    elif [ ! -f "$dir/$header" ] && [ ! -f "tests/support/$header" ] && [[ $header != *.moc ]]; then
      breach "$file:$line: \"$header\" is neither beside it nor in tests/support"
    fi
  elif [ "$form" = '<' ] && [ -z "${beneath[$target]+set}" ]; then
    continue # <sys/stat.h>, <QtCore/QString>: not ours
  elif [[ " $REPLY " != *" $target "* ]]; then
    breach "$file:$line: $floor includes $form$header${form/</>}, a floor it may not reach"
  elif [ ! -f "src/$header" ] && [ ! -f "src/$header.in" ] && [ ! -f "tests/$header" ]; then
    breach "$file:$line: $form$header${form/</>} does not exist" # .in: made by the build
  fi
done < <(grep -rnE '^\s*#\s*include\s*[<"][^">]+[">]' --include='*.h' --include='*.cpp' "${folders[@]}" \
           | sed -E 's/^([^:]*:[0-9]+):\s*#\s*include\s*([<"])([^">]+).*$/\1:\2\3/')

# The window hands each handler its lists, views and services; a handler that
# took the whole window would tie the two back together.
while IFS=: read -r file line _; do
  case ${file##*/} in MainWindow.h | MainWindow.cpp | MainWindowLayout.h | MainWindowLayout.cpp) continue ;; esac
  breach "$file:$line: includes window/MainWindow.h; a handler gets what it uses, not the window"
done < <(grep -rnE '^\s*#\s*include\s*[<"]window/MainWindow\.h[">]' src/window || true)

# Project libraries, by the folder that defines them.
declare -A libraryFloor
while IFS=: read -r file name; do
  reachOf "$file"
  libraryFloor[$name]=$floor
done < <(grep -HoiE '^\s*add_library\s*\(\s*[A-Za-z0-9_.+-]+' "${lists[@]}" | sed -E 's/:[^(]*\(\s*/:/')

# Link lines, as file:line:word for every word a link call names (comments dropped).
while IFS=: read -r file line word; do
  [ -n "${libraryFloor[$word]+set}" ] || continue # Qt6::Core, PRIVATE, ...
  reachOf "$file"
  if [[ " $REPLY " != *" ${libraryFloor[$word]} "* ]]; then
    breach "$file:$line: $floor links $word, a floor it may not reach"
  fi
done < <(awk '
           FNR == 1 { linking = 0 }
           { sub(/#.*/, ""); command = tolower($0) } # CMake commands ignore case
           command ~ /(link_libraries|dunmarrow_add_test)[ \t]*\(/ { linking = 1; libs = command ~ /link_libraries/ }
           linking {
             n = split($0, words, /[ \t()]+/)
             for (i = 1; i <= n; i++)
               if (words[i] == "LIBS") libs = 1
               else if (libs && words[i] != "") print FILENAME ":" FNR ":" words[i]
             if (/\)/) linking = 0
           }' "${lists[@]}")

# Strings and // comments are blanked out before looking for layout names in code.
while IFS= read -r hit; do
  breach "$hit: a control named by its layout name or number"
done < <(find src -name '*.h' -o -name '*.cpp' | sort | xargs awk '
           {
             code = $0
             gsub(/"([^"\\]|\\.)*"/, "\"\"", code)
             sub(/\/\/.*$/, "", code)
             if (code ~ /(^|[^A-Za-z0-9_])(Form1|Frame1|PushButton[0-9]+|Text[1-5]|Combo[1-5]|Option[1-4]|ListView[12]|Check1|Image1)([^A-Za-z0-9_]|$)/ ||
                 code ~ /(^|[^A-Za-z0-9_])(pushButton|text|combo|option|listView|frame)\( *[0-9]+ *\)/)
               print FILENAME ":" FNR ":" $0
           }')

if [ "$breaches" -gt 0 ]; then
  echo "check-layers: $breaches breach(es)"
  exit 1
fi
echo "check-layers: every include and link points down a floor; every folder builds one target; controls go by role"
