/*
 * Estimates a block device's busy milliseconds per request from its kernel stat counts. sample
 * parses reads, writes and busy time, and divides the growth in busy time by the growth in
 * requests since the last accepted counts. It keeps the last three figures, and perRequest gives
 * the middle one.
 */
#include "engine/DeviceReadTime.h"

#include "base/UniqueFd.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

DeviceReadTime::DeviceReadTime(dev_t device, std::string counts)
    : m_device(device),
      m_path(std::move(counts))
{
    if (m_path.empty() && major(device) != 0)
        m_path = "/sys/dev/block/" + std::to_string(major(device)) + ':' + std::to_string(minor(device)) + "/stat";
}

bool DeviceReadTime::sample(bool kept, Clock::time_point now)
{
    if (m_path.empty() || now - m_asked < std::chrono::milliseconds(50))
        return false;
    m_asked = now;
    char text[512];
    const UniqueFd file(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
    const ssize_t length = file.valid() ? ::read(file.get(), text, sizeof text - 1) : -1;
    if (length <= 0)
        return false;
    text[length] = '\0';
    // Reads (then merged, sectors, time), writes (likewise), in flight, milliseconds busy.
    unsigned long long reads = 0, writes = 0, busy = 0;
    // Field 1 is reads, field 5 writes and field 10 busy milliseconds; %*s reads over the fields
    // between them.
    if (std::sscanf(text, "%llu %*s %*s %*s %llu %*s %*s %*s %*s %llu", &reads, &writes, &busy) != 3)
        return false;
    const std::uint64_t requests = reads + writes;
    constexpr std::uint64_t fewest = 8;
    // With too few new reads the stored counts stay as they are, so the reads add up toward the
    // next sample.
    if (m_counted && reads < m_reads + fewest)
        return false;
    const bool taken = m_counted && requests > m_requests && kept;
    if (taken)
        m_kept = {m_kept[1], m_kept[2], double(busy - m_busy) / double(requests - m_requests)};
    m_counted = true;
    m_reads = reads;
    m_requests = requests;
    m_busy = busy;
    return taken;
}

double DeviceReadTime::perRequest() const
{
    const auto [a, b, c] = m_kept;
    if (b < 0)
        return c; // the first figure, or none (-1)
    // For a=2, b=9, c=3 this gives max(min(2,9), min(9,3)) = max(2,3) = 3, the middle one; with
    // only two figures it gives the lower.
    return a < 0 ? std::min(b, c) : std::max(std::min(a, b), std::min(std::max(a, b), c));
}
