#include "engine/MountCrossing.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Cleared once the kernel (or a sandbox's filter) turns out not to know openat2.
std::atomic<bool> s_openat2{true};

int openWithinMount(int parent, const char *name)
{
    open_how how{};
    how.flags = FolderFlags;
    how.resolve = RESOLVE_NO_XDEV;
    return static_cast<int>(::syscall(SYS_openat2, parent, name, &how, sizeof how));
}

bool onOtherFileSystem(int descriptor, int parent)
{
    struct stat mine {};
    struct stat above {};
    return ::fstat(descriptor, &mine) == 0 && ::fstat(parent, &above) == 0 && mine.st_dev != above.st_dev;
}

} // namespace

int openSubfolder(int parent, const char *name, bool mayCross, bool &crossedMount)
{
    crossedMount = false;
    if (s_openat2.load(std::memory_order_relaxed)) {
        const int descriptor = openWithinMount(parent, name);
        if (descriptor >= 0 || (errno != EXDEV && errno != ENOSYS && errno != EPERM))
            return descriptor;
        crossedMount = errno == EXDEV;
        if (crossedMount && !mayCross)
            return -1; // errno is EXDEV
        const int error = errno;
        const int opened = ::openat(parent, name, FolderFlags);
        if (opened >= 0 && error != EXDEV)
            s_openat2.store(false, std::memory_order_relaxed); // refused the call, not the folder
        return opened;
    }
    const int descriptor = ::openat(parent, name, FolderFlags);
    crossedMount = descriptor >= 0 && onOtherFileSystem(descriptor, parent);
    return descriptor;
}
