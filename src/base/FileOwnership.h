#pragma once

#include <sys/stat.h>

/// Gives `target` the owner, group, extended attributes (ACLs among them) and
/// mode of the file that `from` describes, read through `source` (an O_PATH
/// descriptor will do), in the order that leaves each as the source has it:
/// the owner first, since a change of owner clears set-id bits; the ACLs
/// before the mode, whose group bits are the ACL's mask. An owner or group
/// that this user may not give stays ours, and then so does not its set-id
/// bit; an attribute the target refuses is left out. Any other failure (an
/// I/O error, a full disk) is returned as its errno; 0 when all was kept.
int copyOwnerAndMode(int source, const struct stat &from, int target);
