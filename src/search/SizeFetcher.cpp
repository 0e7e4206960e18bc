#include "SizeFetcher.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
// A hand-over takes a few microseconds: spin that long before sleeping, so
// neither side pays a futex round trip per folder while a walk is under way.
constexpr int spinsWhileWalking = 4000;
// Between walks and during yields the helper sleeps after a short spin.
constexpr int spinsWhenIdle = 4000;
} // namespace

SizeFetcher::~SizeFetcher()
{
    if (!m_helper.joinable())
        return;
    publish(Quit, m_helperSleeping);
    m_helper.join();
}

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

std::size_t SizeFetcher::start(int directory, const std::vector<const char *> &names, std::vector<Answer> &answers)
{
    answers.resize(names.size());
    std::size_t own = names.size();
    m_handedOver = names.size() >= shareFrom && startHelper();
    if (m_handedOver) {
        own = names.size() / 2;
        m_jobDirectory = directory;
        m_jobNames = &names;
        m_jobAnswers = &answers;
        m_jobFrom = own;
        publish(Work, m_helperSleeping);
    }
    for (std::size_t i = 0; i < own; ++i)
        answers[i] = query(directory, names[i]);
    return own;
}

void SizeFetcher::finish()
{
    if (!m_handedOver)
        return;
    while (awaitChange(Work, spinsWhileWalking, m_callerSleeping) != Done) {
    }
    m_state.store(Idle, std::memory_order_relaxed);
    m_handedOver = false;
}

bool SizeFetcher::startHelper()
{
    if (m_helper.joinable())
        return true;
    if (m_helperFailed)
        return false;
    try {
        m_helper = std::thread([this] { helperLoop(); });
    } catch (const std::system_error &) {
        m_helperFailed = true; // one thread does it all, as well
    }
    return m_helper.joinable();
}

// Both sides use sequentially consistent order on the state and the sleeping
// flags, so either the sleeper sees the new state before it sleeps or the
// publisher sees the flag and wakes it: no wake-up is lost.
int SizeFetcher::awaitChange(int from, int spins, std::atomic<bool> &sleeping)
{
    for (int i = 0; i < spins; ++i) {
        const int now = m_state.load(std::memory_order_acquire);
        if (now != from)
            return now;
        __builtin_ia32_pause();
    }
    sleeping.store(true);
    m_state.wait(from);
    sleeping.store(false);
    return m_state.load();
}

void SizeFetcher::publish(State state, const std::atomic<bool> &otherSleeping)
{
    m_state.store(state);
    if (otherSleeping.load())
        m_state.notify_one();
}

void SizeFetcher::helperLoop()
{
    int state = m_state.load(std::memory_order_acquire);
    for (;;) {
        if (state == Quit)
            return;
        if (state == Work) {
            helperPart();
            publish(Done, m_callerSleeping);
            state = Done;
        }
        state = awaitChange(state, spinsWhenIdle, m_helperSleeping);
    }
}

void SizeFetcher::helperPart()
{
    // A descriptor of its own; if none can be had, the shared one still gives right answers.
    const int own = ::openat(m_jobDirectory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int directory = own >= 0 ? own : m_jobDirectory;
    const std::vector<const char *> &names = *m_jobNames;
    std::vector<Answer> &answers = *m_jobAnswers;
    for (std::size_t i = m_jobFrom; i < names.size(); ++i)
        answers[i] = query(directory, names[i]);
    if (own >= 0)
        ::close(own);
}
