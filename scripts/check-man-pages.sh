#!/usr/bin/env bash
# Keeps each program's manual page in step with its --help: every option that
# --help names has its entry under OPTIONS, and every entry there is an option
# that --help names. Also renders each page, which must give no warning, and
# runs every dunmarrow-search command of its EXAMPLES as a user would paste it.
# usage: check-man-pages.sh MANDIR PROGRAM...  (the page of PROGRAM is MANDIR/NAME.1)
set -euo pipefail
mandir=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The options a text names: -x, -0 or --long-name, not the dash inside a word
# nor a negative number.
options() {
  grep -oE '(^|[^[:alnum:]-])(--?[[:alpha:]][[:alnum:]-]*|-[[:digit:]]([^[:alnum:].]|$))' \
    | grep -oE -- '--?[[:alpha:]][[:alnum:]-]*|-[[:digit:]]' | sort -u
}

# The command lines between .EX and .EE under EXAMPLES, as a terminal shows them.
examples() {
  sed -n '/^\.SH EXAMPLES/,/^\.SH /p' "$1" | sed -n '/^\.EX/,/^\.EE/{/^\.E[XE]/d;p}' \
    | sed 's/\\-/-/g; s/\\(ti/~/g'
}

# Runs one example in a tree of its own: ~ is a fresh home and the working
# folder, each absolute folder is taken below a fresh root, and every folder it
# names holds an empty file with a blank and a newline in its name and a sparse
# file of 1.5 GB, so that every criterion of the examples finds something and
# what reads the records gets odd names. It must succeed and print something.
run_example() {
  local command=$1 search=$2 tree
  tree=$(mktemp -d "$scratch/example.XXXXXX")
  mkdir "$tree/home" "$tree/root"
  command=$(sed -E "s#(^| )/#\\1$tree/root/#g" <<<"$command")
  for word in $command; do
    case $word in
      "$tree"/*|'~'*) folder=${word/#\~/$tree/home}
        mkdir -p "$folder"; : >"$folder/empty
 file"; truncate -s 1536M "$folder/large" ;;
    esac
  done
  : >"$tree/home/empty here"
  if ! output=$(cd "$tree/home" && HOME="$tree/home" PATH="$(dirname "$search"):$PATH" \
                bash -o pipefail -c "$command" 2>&1) || [ -z "$output" ]; then
    echo "example fails: $1"; echo "$output"
    return 1
  fi
}

failures=0
for program in "$@"; do
  name=$(basename "$program")
  page="$mandir/$name.1"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page: rendering warns:"; echo "$warnings"
    failures=$((failures + 1))
  fi
  # The tag line after each .TP of the OPTIONS section, roff's \- read as -.
  documented=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed -n '/^\.TP/{n;p}' | sed 's/\\-/-/g' | options)
  helped=$("$program" --help | options)
  while read -r option; do
    [ -z "$option" ] || { echo "$page: $option is in '$name --help' but not under OPTIONS"; failures=$((failures + 1)); }
  done < <(comm -23 <(echo "$helped") <(echo "$documented"))
  while read -r option; do
    [ -z "$option" ] || { echo "$page: $option is under OPTIONS but not in '$name --help'"; failures=$((failures + 1)); }
  done < <(comm -13 <(echo "$helped") <(echo "$documented"))
done
for program in "$@"; do
  [ "$(basename "$program")" = dunmarrow-search ] && search=$(realpath "$program")
done
for program in "$@"; do
  while read -r command; do
    case $command in
      dunmarrow-search\ *) run_example "$command" "$search" || failures=$((failures + 1)) ;;
    esac
  done < <(examples "$mandir/$(basename "$program").1")
done
if [ "$failures" -gt 0 ]; then
  echo "check-man-pages: $failures difference(s)"
  exit 1
fi
echo "check-man-pages: every page renders cleanly, lists exactly the options of --help, and its examples run"
