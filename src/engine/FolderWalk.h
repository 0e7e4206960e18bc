#pragma once

#include "engine/FolderListing.h"
#include "engine/ReadQueue.h"
#include "engine/SearchFolder.h"
#include "engine/SizeTest.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

/// The engine's walk of one top-level folder, iterative and depth first.
/// Each folder level is a frame on an explicit stack; only a bounded number of
/// frames keep their descriptor open, the others are reopened from their
/// nearest open ancestor when a sub-folder of theirs is entered, so that a tree
/// of any depth runs out of neither stack nor descriptors. Every read goes
/// through a queue (ReadQueue) whose workers also read the next sub-folders
/// ahead; the walk takes the listings in its own order, and whatever it
/// reports, tests or yields happens here, in the same order as without them.
/// While it waits for a read, and inside a folder, the walk yields every
/// little while, and returns as soon as it sees the stop flag there.
class FolderWalk final : private ReadPace
{
public:
    FolderWalk(const OpenedFolder &folder, bool includeSubfolders, CriterionSource &criteria, ResultSink &results,
               ProgressLine &progress, YieldAndStop &yieldAndStop, bool sameFileSystem = false);
    ~FolderWalk();
    FolderWalk(const FolderWalk &) = delete;
    FolderWalk &operator=(const FolderWalk &) = delete;

    /// Walks the whole tree (or until the stop flag is seen) and returns what it skipped.
    QList<SkippedEntry> run();
    /// What was skipped so far, also after run() threw.
    const QList<SkippedEntry> &skipped() const { return m_skipped; }

    /// Descriptors the frames below the top folder may hold at once; shallower ones are reopened on demand.
    static constexpr std::size_t maxOpenFrames = 48;
    /// Descriptors a walk holds at once besides the top folder's: the frames,
    /// the listing in hand and the read-ahead.
    static constexpr std::size_t descriptorsAtMost = maxOpenFrames + 1 + ReadQueue::descriptorsAtMost;

private:
    struct Frame
    {
        FolderPin pin;                ///< none once given up (reopened when needed)
        std::uint64_t serial = 0;     ///< names this folder as a parent of read-ahead work
        dev_t device = 0;
        ino_t inode = 0;
        bool trusted = false;         ///< on a local disk, where a call returns
        std::size_t pathLength = 0;   ///< this folder's path is m_path's first pathLength bytes
        std::string subfolders;       ///< names still to enter, each ended by a NUL
        std::vector<ino_t> subfolderInodes;
        std::size_t nextSubfolder = 0;
        std::size_t nextIndex = 0;
    };

    bool keepGoing() override;
    bool enterNextSubfolder();
    void descend(const FolderKey &key, const std::string &name, ino_t inode);
    std::unique_ptr<ReadRequest> readSubfolder(const FolderKey &key, const std::string &name, ino_t inode);
    std::unique_ptr<ReadRequest> listRequest(const FolderPin &parent, const std::string &name, ino_t inode) const;
    bool mayRunHere(const FolderPin &parent) const;
    void pushFrame(std::size_t depth, ReadRequest &read);
    void planAhead();
    void useListing(std::size_t depth);
    void testFiles(std::size_t depth);
    void testFile(std::size_t depth, std::size_t index);
    bool readSizes(std::size_t depth);
    bool reopen(std::size_t depth, QString &reason);
    bool reopenFrame(std::size_t depth, const std::string &name, QString &reason);
    void closeFrame(std::size_t depth);
    void limitDescriptors(std::size_t keepFrom);
    /// Sizes are read with the listing only while the criterion in force can match anything.
    bool sizesWanted() const { return m_lastState != SizeTest::State::NoMatch; }
    void showProgress();
    /// Reports a folder whose listing was missed in full or in part.
    void skip(const std::string &path, const QString &reason);
    /// Reports one entry of the current folder that was missed.
    void skipEntry(const char *name, const QString &reason);

    const OpenedFolder &m_folder;
    bool m_includeSubfolders;
    CriterionSource &m_criteria;
    ResultSink &m_results;
    ProgressLine &m_progress;
    YieldAndStop &m_yieldAndStop;

    std::vector<Frame> m_frames;
    std::size_t m_depth = 0;
    std::size_t m_openCount = 0;
    std::size_t m_lowestOpen = 1;   ///< frames from 1 below this index are all closed
    std::string m_path;             ///< the path of the folder at m_depth
    bool m_othersRan = false;       ///< other code ran in a yield inside a folder: what was read ahead is stale
    MountInfo m_topMount;
    QByteArray m_realTop;           ///< the top folder's path free of links, to spot mount points below it
    FolderListing m_listing;        ///< the current folder's, until its files are tested
    ReadQueue m_queue;
    std::vector<PlannedFolder> m_plan;
    SizeTestCache m_tests;
    SizeTest::State m_lastState = SizeTest::State::Ready;
    std::vector<const char *> m_namePointers;
    QList<SkippedEntry> m_skipped;
};
