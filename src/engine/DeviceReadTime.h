#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>

/// What a request to a block device costs: the time the device was busy,
/// per request, by its own counts (/sys/dev/block/MAJ:MIN/stat). A head that
/// seeks takes milliseconds, a solid-state or virtual disk a fraction of
/// one, whatever the device says it is. Busy time, not the time each read
/// took: that grows with the reads queued at once, which a disk serving many
/// at a time handles as fast.
class DeviceReadTime final
{
public:
    using Clock = std::chrono::steady_clock;

    /// `counts`: the file of the device's counts, where not the device's own (tests).
    explicit DeviceReadTime(dev_t device = 0, std::string counts = {});
    dev_t device() const { return m_device; }
    /// Takes the counts, at most every 50 ms and over a few reads at least;
    /// whether a figure was taken. One that is not `kept` only moves the
    /// counts on: a lone reader sweeping up the disk reads short because it
    /// sweeps, which says nothing of the disk.
    bool sample(bool kept = true, Clock::time_point now = Clock::now());
    /// Milliseconds busy per request: the middle one of the last three
    /// figures kept (the lower of the first two; -1 before any). One figure
    /// alone can mislead: a virtual disk whose host stalls for a moment looks
    /// as slow as a head that seeks in that moment.
    double perRequest() const;
    /// Whether the counts were read.
    bool counted() const { return m_counted; }

private:
    dev_t m_device;
    std::string m_path;
    Clock::time_point m_asked;
    std::uint64_t m_reads = 0;
    std::uint64_t m_requests = 0;
    std::uint64_t m_busy = 0; ///< milliseconds
    bool m_counted = false;
    std::array<double, 3> m_kept{-1, -1, -1}; ///< oldest first
};
