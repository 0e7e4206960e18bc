#include "actions/FileCopy.h"

#include "actions/MoveHooks.h"
#include "base/FileOwnership.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

/// One copy_file_range call at most; small enough that a test can stop a
/// copy in its middle, large enough that the kernel does the work in bulk.
constexpr size_t kernelPiece = 16 << 20;

/// Copies ranges of one file, in the kernel until a file system refuses.
class RangeCopier final
{
public:
    RangeCopier(int in, int out) : m_in(in), m_out(out) {}

    /// Copies [offset, offset + length): 0, or the errno of the call that
    /// failed; a source that ends first sets `endedEarly`.
    int copy(off_t offset, off_t length, bool &endedEarly)
    {
        while (length > 0) {
            const ssize_t n = piece(offset, length);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            if (n == 0) {
                endedEarly = true;
                return 0;
            }
            offset += n;
            length -= n;
            if (MoveHooks::afterPiece)
                MoveHooks::afterPiece();
        }
        return 0;
    }

private:
    ssize_t piece(off_t offset, off_t length)
    {
        if (m_inKernel) {
            off_t from = offset, to = offset;
            const size_t wanted = size_t(std::min<off_t>(length, off_t(kernelPiece)));
            const ssize_t n = ::copy_file_range(m_in, &from, m_out, &to, wanted, 0);
            if (n >= 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS
                           && errno != EOPNOTSUPP && errno != EBADF))
                return n;
            m_inKernel = false; // a refused call wrote nothing
        }
        return throughBuffer(offset, length);
    }

    ssize_t throughBuffer(off_t offset, off_t length)
    {
        static thread_local std::array<char, 1 << 20> buffer;
        const size_t wanted = size_t(std::min<off_t>(length, off_t(buffer.size())));
        const ssize_t n = ::pread(m_in, buffer.data(), wanted, offset);
        for (ssize_t done = 0; done < n;) {
            const ssize_t written = ::pwrite(m_out, buffer.data() + done, size_t(n - done), offset + done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written == 0)
                errno = EIO; // cannot happen on a regular file; never loop on it
            if (written <= 0)
                return -1;
            done += written;
        }
        return n;
    }

    int m_in;
    int m_out;
    bool m_inKernel = true;
};

} // namespace

SystemError copyKeepingHoles(int in, int out, off_t size, const QByteArray &shown, bool &endedEarly)
{
    endedEarly = false;
    RangeCopier copier(in, out);
    for (off_t at = 0; at < size;) {
        off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            // No data from here on: a hole to the end, unless the file is shorter now.
            endedEarly = ::lseek(in, 0, SEEK_END) < size;
            if (endedEarly)
                return {};
            break;
        }
        off_t hole = data < 0 ? size : ::lseek(in, data, SEEK_HOLE);
        if (data < 0)
            data = at; // holes cannot be found here: everything counts as data
        if (hole < 0 || hole > size)
            hole = size;
        if (data >= size)
            break;
        if (const int error = copier.copy(data, hole - data, endedEarly); error || endedEarly)
            return {error, "copy to %1", shown};
        at = hole;
    }
    return {::ftruncate(out, size) == 0 ? 0 : errno, "copy to %1", shown};
}

SystemError keepAttributes(int in, const struct stat &from, int out, const QByteArray &shown)
{
    const char *action = "copy the owner, attributes, mode and times to %1";
    if (const int error = copyOwnerAndMode(in, from, out))
        return {error, action, shown};
    const struct timespec times[2] = {from.st_atim, from.st_mtim};
    return {::futimens(out, times) == 0 ? 0 : errno, action, shown};
}
