#pragma once

#include <unistd.h>

/// Owns one open descriptor and closes it at the end of its scope.
class UniqueFd final
{
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { reset(-1); }

    /// The descriptor, or -1 when none is open.
    int get() const { return m_fd; }
    /// True when a descriptor is open.
    bool valid() const { return m_fd >= 0; }
    /// Closes the descriptor held so far and takes another.
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};
