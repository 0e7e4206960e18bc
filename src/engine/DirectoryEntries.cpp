#include "engine/DirectoryEntries.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

DirectoryEntries::DirectoryEntries(std::size_t bufferSize)
    : m_buffer(bufferSize)
{
}

void DirectoryEntries::start(int descriptor, bool rewind)
{
    m_descriptor = descriptor;
    m_position = 0;
    m_end = 0;
    m_error = 0;
    // A folder listed twice through the same descriptor starts again at its first entry.
    if (rewind && ::lseek(descriptor, 0, SEEK_SET) < 0)
        m_error = errno;
}

bool DirectoryEntries::fill()
{
    // A read that fails leaves the directory's offset where it was, so one
    // more read tells a passing fault (it goes on, or finds the end: nothing
    // was missed) from a listing that really stops short.
    bool retried = false;
    for (;;) {
        const ssize_t got = ::getdents64(m_descriptor, m_buffer.data(), m_buffer.size());
        if (got >= 0) {
            m_position = 0;
            m_end = static_cast<std::size_t>(got);
            return got > 0;
        }
        if (errno == EINTR)
            continue;
        if (retried) {
            m_error = errno;
            return false;
        }
        retried = true;
    }
}

bool DirectoryEntries::next(DirectoryEntry &entry)
{
    while (m_error == 0) {
        if (m_position >= m_end && !fill())
            return false;
        const auto *record = reinterpret_cast<const struct dirent64 *>(m_buffer.data() + m_position);
        m_position += record->d_reclen;
        const char *name = record->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        entry.name = std::string_view(name, std::strlen(name));
        entry.type = record->d_type;
        entry.inode = static_cast<ino_t>(record->d_ino);
        return true;
    }
    return false;
}
