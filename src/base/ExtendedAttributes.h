#pragma once

/// Gives the file open as `to` the extended attributes of the file open as
/// `from`, the POSIX ACLs among them, as `mv` across file systems keeps them:
/// an attribute that the target refuses (its file system takes no such
/// attribute, or not from us) is left out, and an access ACL that the target
/// inherited from its folder goes when `from` has none, so that the file
/// grants no one more than before. `from` may be an O_PATH descriptor.
/// Returns 0, or the errno of an attribute that could not be read or written
/// (then some may be missing).
int copyExtendedAttributes(int from, int to);
