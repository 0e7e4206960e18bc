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
#include <memory>
#include <vector>

/// The engine's walk of one top-level folder, iterative and depth first.
/// Each folder level is a frame on an explicit stack; only a bounded number of
/// frames keep their descriptor open, the others are reopened from their
/// nearest open ancestor when a sub-folder of theirs is entered, so that a tree
/// of any depth runs out of neither stack nor descriptors. Every read goes
/// through a `ReadQueue`: the walk asks for the folders it will enter next,
/// takes each listing in its own order, and whatever it reports, tests or
/// yields happens here, in the same order however the reads were carried
/// out. While it waits for a read it yields every little while, and returns
/// as soon as it sees the stop flag.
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
    /// Descriptors a walk holds at once besides the top folder's: the frames and the queue's reads.
    static std::size_t descriptorsAtMost() { return maxOpenFrames + 1 + ReadQueue::descriptorsAtMost(); }

private:
    struct Frame
    {
        FolderPin folder;             ///< none once given up (a shallow frame of a deep walk)
        std::vector<std::uint32_t> place; ///< in the walk's order (see FolderRead::place)
        dev_t device = 0;             ///< what it is, to tell it again when it is reopened
        ino_t inode = 0;
        std::size_t pathLength = 0;   ///< this folder's path is m_path's first pathLength bytes
        std::string subfolders;       ///< names to enter, each ended by a NUL
        std::vector<ino_t> subfolderInodes;
        std::size_t nextOffset = 0;   ///< where the next one to enter starts
        std::size_t nextIndex = 0;
        std::vector<FolderReadPtr> reads; ///< reads[k]: of sub-folder readsFrom + k, asked ahead
        std::size_t readsFrom = 0;
        std::size_t askedOffset = 0;  ///< where the first sub-folder not yet asked for starts

        /// The read asked ahead for sub-folder `index` (just passed), if any.
        FolderReadPtr takeRead(std::size_t index);
    };

    bool offerYield() override;
    /// A read of sub-folder `index` (named `name`) of the frame at `depth`.
    FolderReadPtr readOf(std::size_t depth, std::uint32_t index, std::string name, bool ahead) const;
    bool enterNextSubfolder();
    void descend(FolderReadPtr read, std::uint32_t index, const std::string &name);
    bool readSubfolder(FolderReadPtr &read, std::uint32_t index, const std::string &name, QString &reason);
    void pushFrame(std::size_t depth, FolderRead &read);
    void planAhead();
    void discardAhead();
    void useListing();
    void testFiles();
    void testFile(std::size_t file);
    bool reopen(std::size_t depth, QString &reason);
    void closeFrame(std::size_t depth);
    void rememberIdentity(Frame &frame);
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
    bool m_sameFileSystem;
    CriterionSource &m_criteria;
    ResultSink &m_results;
    ProgressLine &m_progress;
    YieldAndStop &m_yieldAndStop;

    std::unique_ptr<ReadQueue> m_queue;
    std::vector<Frame> m_frames;
    std::size_t m_depth = 0;
    std::size_t m_openCount = 0;
    std::size_t m_lowestOpen = 1;   ///< frames from 1 below this index are all closed
    std::string m_path;             ///< the path of the folder at m_depth
    bool m_othersRan = false;       ///< other code ran in a yield inside a folder: what was read ahead is stale
    FolderReadPtr m_current;        ///< the current folder's read, until its files are tested
    SizeTestCache m_tests;
    SizeTest::State m_lastState = SizeTest::State::Ready;
    QList<SkippedEntry> m_skipped;
};
