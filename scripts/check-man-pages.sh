#!/usr/bin/env bash
# Keeps each program's manual page in step with its --help: every option that
# --help names has its entry under OPTIONS, and every entry there is an option
# that --help names. Also renders each page, which must give no warning.
# usage: check-man-pages.sh MANDIR PROGRAM...  (the page of PROGRAM is MANDIR/NAME.1)
set -euo pipefail
mandir=$1
shift

# The options a text names: -x or --long-name, not the dash inside a word.
options() { grep -oE '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | grep -oE -- '--?[[:alpha:]][[:alnum:]-]*' | sort -u; }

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
if [ "$failures" -gt 0 ]; then
  echo "check-man-pages: $failures difference(s)"
  exit 1
fi
echo "check-man-pages: every page renders cleanly and lists exactly the options of --help"
