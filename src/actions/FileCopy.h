#pragma once

#include "base/SystemError.h"

#include <QByteArray>
#include <sys/stat.h>
#include <sys/types.h>

/// Copies the first `size` bytes of the open file `in` into the empty file
/// `out` (named `shown` in messages), keeping holes: only the ranges that hold
/// data are copied (in the kernel where both file systems allow it), then
/// `out` is given its full size, so a hole at the end stays a hole. A source
/// that yields fewer bytes than `size` (shrunk, or a stale size from a network
/// file system) is never padded: the copy stops there with `endedEarly` set,
/// and no call failed. Returns the call that failed, else empty.
SystemError copyKeepingHoles(int in, int out, off_t size, const QByteArray &shown, bool &endedEarly);

/// Gives `out` (named `shown` in messages) what `from` (the stat of `in`) says
/// of the source, as `mv` across file systems does: owner and group where
/// permitted (the set-user-id or set-group-id bit is dropped with an owner or
/// group that could not be kept), the extended attributes with the ACLs where
/// the target takes them, then the mode and the access and modification
/// times. Returns what could not be kept, else empty; an attribute the target
/// refuses is no failure, one that could not be read or written is.
SystemError keepAttributes(int in, const struct stat &from, int out, const QByteArray &shown);
