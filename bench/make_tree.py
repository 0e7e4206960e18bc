#!/usr/bin/env python3
"""Makes a reproducible tree of sparse files for timing dunmarrow-search.

usage: make_tree.py DIR FILES [--seed N] [--per-folder N] [--fanout N]

Sizes cluster around the unit boundaries (half a KB, whole KB, MB, GB) with
some plain random sizes; every file is sparse, so a million files cost inodes,
not disk. The same seed always gives the same names, sizes and shape.
"""
import argparse
import os
import random

KIB, MIB, GIB = 1024, 1024 ** 2, 1024 ** 3


def pick_size(rng):
    kind = rng.random()
    if kind < 0.5:
        return rng.randrange(0, 64 * KIB)
    unit = rng.choice((KIB, MIB, GIB)) if kind < 0.95 else GIB
    base = rng.randrange(0, 8) * unit + rng.choice((0, unit // 2))
    return max(0, base + rng.randrange(-2, 3))


def folder_paths(root, count, fanout):
    """Breadth-first folder names: root, root/d0, root/d1, ..., root/d0/d0, ..."""
    paths = [root]
    index = 0
    while len(paths) < count:
        parent = paths[index]
        for child in range(fanout):
            if len(paths) >= count:
                break
            paths.append(os.path.join(parent, "d%d" % child))
        index += 1
    return paths


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("files", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--per-folder", type=int, default=40)
    parser.add_argument("--fanout", type=int, default=8)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    folders = folder_paths(args.root, max(1, -(-args.files // args.per_folder)), args.fanout)
    made = 0
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
        for number in range(min(args.per_folder, args.files - made)):
            path = os.path.join(folder, "f%d_%x" % (number, rng.getrandbits(24)))
            fd = os.open(path, os.O_CREAT | os.O_WRONLY | os.O_TRUNC, 0o644)
            os.ftruncate(fd, pick_size(rng))
            os.close(fd)
            made += 1
    print("%d files in %d folders under %s" % (made, len(folders), args.root))


if __name__ == "__main__":
    main()
