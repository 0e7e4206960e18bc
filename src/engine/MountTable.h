#pragma once

#include <sys/types.h>

/// What a mount is, as /proc/self/mountinfo tells it: reading that table
/// never calls into a file system, where fstatfs on a dead share hangs.
struct MountInfo
{
    enum class Kind {
        Local,   ///< a block device or memory: a call into it returns
        Remote,  ///< a network or FUSE file system: a call into it may never return
        Kernel,  ///< proc, sysfs, cgroup, ...: no files of the user's; not entered
    };
    int id = -1;
    Kind kind = Kind::Local;
    dev_t device = 0;           ///< major:minor, the same for every mount of one file system
    bool rotational = false;    ///< the block device says it spins: a hint, never a decision
    dev_t blockDevice = 0;      ///< the block device below a local file system, 0 where none is known

    bool trusted() const { return kind == Kind::Local; }
};

/// The mount an open descriptor lies on, from /proc/self/fdinfo and
/// /proc/self/mountinfo. Thread-safe; a descriptor of no known mount counts
/// as remote, the careful side.
MountInfo mountOf(int descriptor);

/// Tests: from now on every mount but the kernel's counts as remote, as a share would.
void treatMountsAsRemote(bool remote);
