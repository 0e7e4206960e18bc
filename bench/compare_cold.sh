#!/bin/sh
# Times dunmarrow-search, GNU find and, when installed, bfs and fd with 8
# threads (command fdfind, Debian package fd-find) on the same folder and the same
# question (files larger than BOUND bytes): RUNS rounds with a cold cache,
# then RUNS rounds with a warm one. Each round runs every program once, side
# by side, starting with a different one each round. Prints the median wall
# time of each program and the ratios to find and fd. PREVIOUS, another build
# of dunmarrow-search, is timed alongside when given.
#
# A cold cache means dropping the kernel's page, directory and inode caches
# before every run, which needs root.
# usage: compare_cold.sh DUNMARROW_SEARCH [DIR] [RUNS] [BOUND] [PREVIOUS]
set -eu
usage="usage: compare_cold.sh DUNMARROW_SEARCH [DIR] [RUNS] [BOUND] [PREVIOUS]"
search=${1:?$usage}
dir=${2:-/usr}
runs=${3:-5}
bound=${4:-1000000}
previous=${5:-}
export LC_ALL=C

if [ "$(id -u)" != 0 ]; then
    echo "compare_cold.sh: needs root to drop the kernel's caches (/proc/sys/vm/drop_caches)" >&2
    exit 1
fi

if [ -n "$previous" ] && [ ! -x "$previous" ]; then
    echo "compare_cold.sh: $previous is not a program" >&2
    exit 2
fi

names="dunmarrow find"
command -v bfs > /dev/null && names="$names bfs"
command -v fdfind > /dev/null && names="$names fd-j8"
[ -n "$previous" ] && names="$names previous"
times=$(mktemp -d)
trap 'rm -rf "$times"' EXIT

run() {
    case $1 in
        dunmarrow) "$search" --greater-than "$bound" "$dir" ;;
        find) find "$dir" -type f -size "+${bound}c" ;;
        bfs) bfs "$dir" -type f -size "+${bound}c" ;;
        fd-j8) fdfind -j8 --hidden --no-ignore --type f --size "+${bound}b" . "$dir" ;;
        previous) "$previous" --greater-than "$bound" "$dir" ;;
    esac
}

# Runs one program and appends its wall time in seconds to its file.
timed() {
    start=$(date +%s%N)
    run "$1" > /dev/null 2>&1 || true   # unreadable folders are no reason to stop
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000000 ))" | awk '{ printf "%.3f\n", $1 / 1000 }' >> "$times/$2.$1"
}

median() {
    sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Prints the names given after the count, the first COUNT of them moved to the end.
rotate() {
    count=$1
    shift
    while [ "$count" -gt 0 ]; do
        first=$1
        shift
        set -- "$@" "$first"
        count=$((count - 1))
    done
    echo "$@"
}

# RUNS rounds of every program once, the first one rotating; $1 is cold or warm.
rounds() {
    programs=$(echo "$names" | wc -w)
    for round in $(seq "$runs"); do
        for name in $(rotate $(( (round - 1) % programs )) $names); do
            if [ "$1" = cold ]; then
                sync
                echo 3 > /proc/sys/vm/drop_caches
            fi
            timed "$name" "$1"
        done
    done
}

report() {
    echo "$1 cache, median of $runs:"
    ours=$(median "$times/$1.dunmarrow")
    for name in $names; do
        printf '  %-10s %s s   (%s)\n' "$name" "$(median "$times/$1.$name")" "$(tr '\n' ' ' < "$times/$1.$name")"
    done
    for name in $names; do
        [ "$name" = dunmarrow ] && continue
        printf '  dunmarrow / %-6s %s\n' "$name" "$(echo "scale=3; $ours / $(median "$times/$1.$name")" | bc)"
    done
}

echo "folder $dir, files larger than $bound bytes, $(nproc) processors, load: $(cut -d' ' -f1-3 /proc/loadavg)"
ours_count=$(run dunmarrow | wc -l)
find_count=$(run find | wc -l)
echo "files found: dunmarrow-search $ours_count, find $find_count"
[ "$ours_count" = "$find_count" ] || echo "WARNING: the counts differ"

rounds cold
rounds warm
report cold
report warm
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
