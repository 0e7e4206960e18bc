#!/bin/bash
# Times dunmarrow-search, find, fd -j1, fd -j8 and gdu with a cold cache on a
# model of a spinning disk: an ext4 image behind a simulated head (the
# hdd-model tools: a FUSE program that serves reads one at a time and charges
# each its seek and half a turn). Prints per program the median wall time,
# the modelled disk time (the better figure: it does not depend on the load
# of the machine), reads and seeks, each also as a share of find's.
#
# Needs root (a private mount namespace, a loop device, dropping caches),
# fuse3, libfuse3-dev, fd-find and gdu. The image (8 GiB sparse, in /dev/shm)
# is built once and kept; pass HDD_IMAGE to reuse another one. The model's
# loop device says it is rotational; HDD_ROTATIONAL=0 makes it say it is not,
# as a loop device on a spinning disk does. HDD_NCQ=N lets the model's drive
# reorder up to N queued reads; its seek figures are hddfuse's variables.
# usage: compare_hdd_model.sh DUNMARROW_SEARCH [RUNS] [PROGRAMS...]
set -euo pipefail
usage="usage: compare_hdd_model.sh DUNMARROW_SEARCH [RUNS] [PROGRAMS...]"
search=$(realpath "${1:?$usage}")
runs=${2:-3}
shift $(( $# < 2 ? $# : 2 ))
programs=${*:-dunmarrow find fd-j1 fd-j8 gdu}
here=$(cd "$(dirname "$0")" && pwd)
tools=${HDD_MODEL_TOOLS:-}
for candidate in "$here/../../shared/tools/hdd-model" "$here/../../../shared/tools/hdd-model"; do
    [ -z "$tools" ] && [ -x "$candidate/ns.sh" ] && tools=$(cd "$candidate" && pwd)
done
[ -n "$tools" ] || { echo "compare_hdd_model.sh: set HDD_MODEL_TOOLS to the hdd-model folder" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "compare_hdd_model.sh: needs root" >&2; exit 1; }

export HDD_MODEL=${HDD_MODEL:-/tmp/hdd-model-$(id -un)-$$}
export HDD_IMAGE=${HDD_IMAGE:-/dev/shm/hdd-model-image}
mkdir -p "$HDD_MODEL"
[ -x "$HDD_MODEL/hddfuse" ] \
    || gcc -O2 -o "$HDD_MODEL/hddfuse" "$tools/hddfuse.c" $(pkg-config --cflags --libs fuse3) -lm
[ -f "$HDD_IMAGE/disk.img" ] || "$tools/build-image.sh"
: > "$HDD_MODEL/results.tsv"

"$tools/ns.sh" start ${HDD_NCQ:-} > /dev/null
trap '"$tools/ns.sh" stop' EXIT
[ -n "${HDD_ROTATIONAL:-}" ] && echo "$HDD_ROTATIONAL" > "/sys/block/$(basename "$(cat "$HDD_MODEL/loop.dev")")/queue/rotational"
echo "model disk: $(cut -d' ' -f1-3 /proc/loadavg) load at the start, $runs cold runs each"
SEARCH=$search "$tools/ns.sh" run "$tools/bench.sh" /mnt/hddsim "$runs" $programs > /dev/null
"$tools/summarize.py" "$HDD_MODEL/results.tsv"
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
