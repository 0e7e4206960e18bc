#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>

/// What a read from a block device costs: the time the device's reads took,
/// per read, by its own counts (/sys/dev/block/MAJ:MIN/stat). A head that
/// seeks takes milliseconds, a solid-state or virtual disk a fraction of
/// one, whatever the device says it is.
class DeviceReadTime final
{
public:
    explicit DeviceReadTime(dev_t device = 0);
    dev_t device() const { return m_device; }
    /// Milliseconds per read since the counts were last taken, at most every
    /// 50 ms and over a few reads at least; -1 otherwise, or where the counts cannot be read.
    double sample();
    /// Whether the counts were read.
    bool counted() const { return m_counted; }

private:
    dev_t m_device;
    std::string m_path;
    std::chrono::steady_clock::time_point m_asked;
    std::uint64_t m_reads = 0;
    std::uint64_t m_milliseconds = 0;
    bool m_counted = false;
};
