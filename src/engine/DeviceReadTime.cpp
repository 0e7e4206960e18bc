#include "engine/DeviceReadTime.h"

#include "base/UniqueFd.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

DeviceReadTime::DeviceReadTime(dev_t device)
    : m_device(device)
{
    if (major(device) != 0)
        m_path = "/sys/dev/block/" + std::to_string(major(device)) + ':' + std::to_string(minor(device)) + "/stat";
}

double DeviceReadTime::sample()
{
    const auto now = std::chrono::steady_clock::now();
    if (m_path.empty() || now - m_asked < std::chrono::milliseconds(50))
        return -1;
    m_asked = now;
    char text[256];
    const UniqueFd file(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
    const ssize_t length = file.valid() ? ::read(file.get(), text, sizeof text - 1) : -1;
    unsigned long long reads = 0, merged = 0, sectors = 0, milliseconds = 0;
    if (length <= 0)
        return -1;
    text[length] = '\0';
    if (std::sscanf(text, "%llu %llu %llu %llu", &reads, &merged, &sectors, &milliseconds) != 4)
        return -1;
    constexpr std::uint64_t fewest = 8;
    if (m_counted && reads < m_reads + fewest)
        return -1;
    const double perRead = m_counted && reads > m_reads ? double(milliseconds - m_milliseconds) / double(reads - m_reads) : -1;
    m_counted = true;
    m_reads = reads;
    m_milliseconds = milliseconds;
    return perRead;
}
