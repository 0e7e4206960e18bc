#include "base/ExtendedAttributes.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>
#include <vector>

namespace {

const char AccessAcl[] = "system.posix_acl_access";

/// Reads the attributes of a descriptor; one opened with O_PATH is read
/// through its /proc name, since the f* calls refuse it.
class AttributeSource final
{
public:
    explicit AttributeSource(int fd) : m_fd(fd) {}

    ssize_t list(char *names, size_t size)
    {
        const ssize_t n = m_byPath ? ::listxattr(m_path.constData(), names, size) : ::flistxattr(m_fd, names, size);
        if (n >= 0 || errno != EBADF || m_byPath)
            return n;
        m_byPath = true;
        m_path = "/proc/self/fd/" + QByteArray::number(m_fd);
        return list(names, size);
    }

    ssize_t get(const char *name, void *value, size_t size) const
    {
        return m_byPath ? ::getxattr(m_path.constData(), name, value, size) : ::fgetxattr(m_fd, name, value, size);
    }

    /// An attribute's value; false, with errno, when it cannot be read. One
    /// that grows between the two calls is asked for again.
    bool value(const char *name, std::vector<char> &value) const
    {
        for (;;) {
            const ssize_t size = get(name, nullptr, 0);
            if (size < 0)
                return false;
            value.resize(size_t(size) + 1);
            const ssize_t got = get(name, value.data(), value.size());
            if (got >= 0) {
                value.resize(size_t(got));
                return true;
            }
            if (errno != ERANGE)
                return false;
        }
    }

private:
    int m_fd;
    bool m_byPath = false;
    QByteArray m_path;
};

/// Whether the target said no to an attribute, rather than failed: its file
/// system takes no such attribute, or not of that size, or not from us.
bool refused(int error)
{
    return error == EOPNOTSUPP || error == EPERM || error == EACCES || error == E2BIG || error == ERANGE;
}

/// The names of the source's attributes, each ended by a NUL; false, with errno.
bool listNames(AttributeSource &source, std::vector<char> &names)
{
    for (;;) {
        const ssize_t size = source.list(nullptr, 0);
        if (size < 0 && errno == ENOTSUP) {
            names.assign(1, '\0'); // a file system without attributes has none to keep
            return true;
        }
        if (size < 0)
            return false;
        names.assign(size_t(size) + 1, '\0');
        const ssize_t got = size ? source.list(names.data(), size_t(size)) : 0;
        if (got >= 0) {
            names.resize(size_t(got) + 1); // the extra NUL ends the list
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

} // namespace

int copyExtendedAttributes(int from, int to)
{
    AttributeSource source(from);
    std::vector<char> names;
    if (!listNames(source, names))
        return errno;
    bool hasAccessAcl = false;
    std::vector<char> value;
    for (const char *name = names.data(); *name; name += std::strlen(name) + 1) {
        if (!source.value(name, value)) {
            if (errno == ENODATA)
                continue; // removed meanwhile
            return errno;
        }
        hasAccessAcl = hasAccessAcl || std::strcmp(name, AccessAcl) == 0;
        if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0 && !refused(errno))
            return errno;
    }
    if (!hasAccessAcl && ::fremovexattr(to, AccessAcl) != 0 && errno != ENODATA && !refused(errno))
        return errno;
    return 0;
}
