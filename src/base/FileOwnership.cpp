#include "base/FileOwnership.h"

#include "base/ExtendedAttributes.h"

#include <cerrno>
#include <unistd.h>

namespace {

/// Whether a failed fchown only says that this user may not give that owner
/// or group (or the file system cannot store it): the file then stays ours.
bool notPermitted(int error)
{
    return error == EPERM || error == EINVAL;
}

} // namespace

int copyOwnerAndMode(int source, const struct stat &from, int target)
{
    // Saving or moving as root a user's file must leave it the user's; an
    // ordinary user may still keep the group if it is one of theirs.
    if (::fchown(target, from.st_uid, from.st_gid) != 0) {
        if (!notPermitted(errno))
            return errno;
        if (::fchown(target, uid_t(-1), from.st_gid) != 0 && !notPermitted(errno))
            return errno;
    }
    if (const int error = copyExtendedAttributes(source, target))
        return error;
    struct stat now {};
    if (::fstat(target, &now) != 0)
        return errno;
    mode_t mode = from.st_mode & 07777;
    // A set-id bit never moves to an owner or group it did not belong to.
    if (now.st_uid != from.st_uid)
        mode &= ~mode_t(S_ISUID);
    if (now.st_gid != from.st_gid)
        mode &= ~mode_t(S_ISGID);
    return ::fchmod(target, mode) == 0 ? 0 : errno;
}
