#include "base/ProcessSetup.h"

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

void prepareProcess(std::size_t descriptorsWanted)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < descriptorsWanted) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, descriptorsWanted);
        ::setrlimit(RLIMIT_NOFILE, &limit); // where it fails, the walk holds fewer folders ahead
    }
}
