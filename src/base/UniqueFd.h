#pragma once

#include <cerrno>
#include <unistd.h>

/// Owns one open descriptor and closes it at the end of its scope.
class UniqueFd final
{
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    UniqueFd(UniqueFd &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ~UniqueFd() { reset(-1); }

    /// The descriptor, or -1 when none is open.
    int get() const { return m_fd; }
    /// True when a descriptor is open.
    bool valid() const { return m_fd >= 0; }
    /// Gives up the descriptor without closing it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    /// Closes the descriptor held so far and takes another.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    /// Closes the descriptor and says how that went: errno, or 0. A file
    /// system may report a lost write only here, so a written file's close
    /// is checked before the file is trusted.
    int close()
    {
        const int fd = release();
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int m_fd;
};
