#include "base/ProcessSetup.h"

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

void prepareProcess()
{
    std::signal(SIGXFSZ, SIG_IGN);
    constexpr rlim_t descriptorsWanted = 8192;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < descriptorsWanted) {
        limit.rlim_cur = std::min(limit.rlim_max, descriptorsWanted);
        ::setrlimit(RLIMIT_NOFILE, &limit); // where it fails, the walk holds fewer folders ahead
    }
}
