#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

/// What a read from a block device costs: the time the device's reads took,
/// per read, from its own counts (/sys/dev/block/MAJ:MIN/stat). A head that
/// seeks takes milliseconds, a solid-state or virtual disk a fraction of
/// one, whatever the device says it is.
class DeviceReadTime final
{
public:
    explicit DeviceReadTime(dev_t device);
    /// Milliseconds per read over the reads since the last call that counted
    /// at least a few; -1 until then, or where the counts cannot be read.
    double sample();
    /// Whether a sample has read the counts.
    bool counted() const { return m_counted; }

private:
    std::string m_path;
    std::uint64_t m_reads = 0;
    std::uint64_t m_milliseconds = 0;
    bool m_counted = false;
};
