#include "SizeFetcher.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

SizeFetcher::Answer SizeFetcher::query(int directory, const char *name)
{
    struct statx status {};
    Answer answer;
    if (::statx(directory, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE, &status) != 0) {
        answer.error = errno;
        return answer;
    }
    answer.regular = S_ISREG(status.stx_mode);
    answer.bytes = status.stx_size;
    return answer;
}

void SizeFetcher::fetch(int directory, const std::vector<const char *> &names, std::vector<Answer> &answers)
{
    answers.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        answers[i] = query(directory, names[i]);
}
