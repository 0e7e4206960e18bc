/*
 * Changes two process-wide settings and keeps, in file-scope state, what each was before, so that
 * prepareChildProcess restores only what prepareProcess actually changed.
 */
#include "base/ProcessSetup.h"

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

namespace {
struct sigaction fileSizeSignalGiven {};
bool fileSizeSignalChanged = false;
rlimit descriptorsGiven{};
bool descriptorsRaised = false;
} // namespace

void prepareProcess(std::size_t descriptorsWanted)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    fileSizeSignalChanged = ::sigaction(SIGXFSZ, &ignore, &fileSizeSignalGiven) == 0;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < descriptorsWanted) {
        // Saved only when the soft limit is below descriptorsWanted; otherwise nothing is raised
        // and the child inherits the limit untouched.
        descriptorsGiven = limit;
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, descriptorsWanted);
        // Where it fails, the walk holds fewer folders ahead.
        descriptorsRaised = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }
}

void prepareChildProcess()
{
    if (fileSizeSignalChanged)
        ::sigaction(SIGXFSZ, &fileSizeSignalGiven, nullptr);
    if (descriptorsRaised)
        ::setrlimit(RLIMIT_NOFILE, &descriptorsGiven);
}
