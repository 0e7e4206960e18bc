#pragma once

#include <sys/stat.h>
#include <sys/types.h>

/// What copyKeepingHoles returns when the source held fewer bytes than `size`.
constexpr int SourceEndedEarly = -1;

/// Copies the first `size` bytes of the open file `in` into the empty file
/// `out`, keeping holes: only the ranges that hold data are copied (in the
/// kernel where both file systems allow it), then `out` is given its full size,
/// so a hole at the end stays a hole. A source that yields fewer bytes than
/// `size` (shrunk, or a stale size from a network file system) is never
/// padded: that returns SourceEndedEarly. Returns 0, that, or an errno.
int copyKeepingHoles(int in, int out, off_t size);

/// Gives `out` what `from` (the stat of `in`) says of the source, as `mv`
/// across file systems does: owner and group where permitted (the set-user-id
/// or set-group-id bit is dropped with an owner or group that could not be
/// kept), the extended attributes with the ACLs where the target takes them,
/// then the mode and the access and modification times. Returns 0 or the errno
/// of what could not be kept; an attribute the target refuses is no failure,
/// one that could not be read or written is.
int keepAttributes(int in, const struct stat &from, int out);
