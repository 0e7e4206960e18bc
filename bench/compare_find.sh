#!/bin/sh
# Times dunmarrow-search and GNU find on the same tree and the same question
# (files larger than BOUND bytes), hot cache, and prints both times, the ratio
# and the peak resident memory of each.
# usage: compare_find.sh DUNMARROW_SEARCH DIR [BOUND] [RUNS]
set -eu
search=${1:?usage: compare_find.sh DUNMARROW_SEARCH DIR [BOUND] [RUNS]}
dir=${2:?usage: compare_find.sh DUNMARROW_SEARCH DIR [BOUND] [RUNS]}
bound=${3:-1000000}
runs=${4:-3}
export LC_ALL=C

# Best wall time of RUNS runs and the peak RSS of the last, "seconds kilobytes".
measure() {
    best=
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%e %M' -o /tmp/compare_find.$$ "$@" > /dev/null
        read -r secs kb < /tmp/compare_find.$$
        if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc)" = 1 ]; then best=$secs; fi
    done
    rm -f /tmp/compare_find.$$
    echo "$best $kb"
}

# Warm the cache and check that both give the same number of files.
ours_count=$("$search" --greater-than "$bound" "$dir" | wc -l)
find_count=$(find "$dir" -type f -size "+${bound}c" | wc -l)
echo "files found: dunmarrow-search $ours_count, find $find_count"
[ "$ours_count" = "$find_count" ] || echo "WARNING: the counts differ"

set -- $(measure "$search" --greater-than "$bound" "$dir"); ours=$1; ours_kb=$2
set -- $(measure find "$dir" -type f -size "+${bound}c"); theirs=$1; theirs_kb=$2
echo "dunmarrow-search: ${ours} s, peak RSS ${ours_kb} KB"
echo "find:             ${theirs} s, peak RSS ${theirs_kb} KB"
echo "ratio dunmarrow-search / find: $(echo "scale=3; $ours / $theirs" | bc)"
