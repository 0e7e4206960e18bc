#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

/// Reads the sizes of a folder's regular files by name, relative to the
/// folder's descriptor, links not followed. The size query is the walk's
/// whole cost, so a large folder's names are shared with one helper thread:
/// the caller queries the first part, the helper the rest through a
/// descriptor of its own (a shared one makes the kernel's reference counting
/// on it the bottleneck), and fetch() returns when both are done. The
/// answers are the same, in the same order, as from one thread.
class SizeFetcher final
{
public:
    /// One file's answer: errno (0 on success), whether it is a regular file, its size.
    struct Answer
    {
        int error = 0;
        bool regular = false;
        std::uint64_t bytes = 0;
    };

    SizeFetcher() = default;
    /// Stops the helper thread, if one was started.
    ~SizeFetcher();
    SizeFetcher(const SizeFetcher &) = delete;
    SizeFetcher &operator=(const SizeFetcher &) = delete;

    /// Starts filling answers[i] for names[i] and returns how many of the first
    /// answers are ready; the caller may use those while the helper fills the
    /// rest, and must call finish() before it reads any further answer.
    std::size_t start(int directory, const std::vector<const char *> &names, std::vector<Answer> &answers);
    /// Waits until every answer of the last start() is filled.
    void finish();

    /// Queries one name.
    static Answer query(int directory, const char *name);

    /// Folders with fewer files than this are not worth a hand-over.
    static constexpr std::size_t shareFrom = 16;

private:
    enum State : int { Idle, Work, Done, Quit };

    bool startHelper();
    void helperLoop();
    void helperPart();
    int awaitChange(int from, int spins, std::atomic<bool> &sleeping);
    void publish(State state, const std::atomic<bool> &otherSleeping);

    std::thread m_helper;
    bool m_helperFailed = false;
    bool m_handedOver = false; ///< the helper has a part of the last start()
    std::atomic<int> m_state{Idle};
    // Who is asleep in m_state.wait(): only then is a wake-up call worth its system call.
    std::atomic<bool> m_callerSleeping{false};
    std::atomic<bool> m_helperSleeping{false};
    // The job handed over; written before m_state becomes Work.
    int m_jobDirectory = -1;
    const std::vector<const char *> *m_jobNames = nullptr;
    std::vector<Answer> *m_jobAnswers = nullptr;
    std::size_t m_jobFrom = 0;
};
