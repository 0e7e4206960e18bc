#pragma once

#include <cstddef>

/// Process-wide settings that both programs make first thing in main.
/// A file-size limit (ulimit -f) must make a write fail with EFBIG, reported
/// like a full disk, instead of killing the program and every result with it:
/// so SIGXFSZ is ignored. A walk across a disk with one head keeps thousands
/// of folders open that it read ahead of its own order, more than the usual
/// soft limit of 1,024 descriptors: that limit is raised toward the hard one,
/// to `descriptorsWanted` at most (the walk says how many it may hold), far
/// below the hard limits where a program started that closes every possible
/// descriptor would take long.
void prepareProcess(std::size_t descriptorsWanted);

/// Undoes prepareProcess() for a program about to be started from this one
/// (called between fork and exec, so it makes only system calls): it gets
/// the descriptor limit this process was given, since a program that keeps
/// descriptors in select()'s fixed sets of 1,024 counts on that limit to
/// fail an open cleanly, and SIGXFSZ as it was.
void prepareChildProcess();
