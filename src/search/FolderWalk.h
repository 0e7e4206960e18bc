#pragma once

#include "DirectoryReader.h"
#include "SearchFolder.h"
#include "SizeFetcher.h"
#include "SizeTest.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

/// The engine's walk of one top-level folder, iterative and depth first.
/// Each folder level is a frame on an explicit stack; only a bounded number of
/// frames keep their descriptor open, the others are reopened from their
/// nearest open ancestor when a sub-folder of theirs is entered, so that a tree
/// of any depth runs out of neither stack nor descriptors.
class FolderWalk final
{
public:
    FolderWalk(const OpenedFolder &folder, bool includeSubfolders, CriterionSource &criteria, ResultSink &results,
               ProgressLine &progress, YieldAndStop &yieldAndStop);
    ~FolderWalk();
    FolderWalk(const FolderWalk &) = delete;
    FolderWalk &operator=(const FolderWalk &) = delete;

    /// Walks the whole tree (or until the stop flag is seen) and returns the skipped folders.
    QList<SkippedFolder> run();

private:
    struct Frame
    {
        int descriptor = -1;
        dev_t device = 0;
        ino_t inode = 0;
        std::size_t pathLength = 0;   ///< this folder's path is m_path's first pathLength bytes
        std::string subfolders;       ///< names still to enter, each ended by a NUL
        std::size_t nextSubfolder = 0;
    };

    bool enterNextSubfolder();
    void descend(std::string_view name);
    void listFolder(std::size_t depth);
    void testFiles(int directory);
    void testFile(int directory, const char *name, const SizeFetcher::Answer *known);
    void classifyUnknown(std::size_t depth, std::string_view name);
    bool reopen(std::size_t depth, QString &reason);
    bool openFrame(std::size_t depth, int parent, const char *name, bool verify, QString &reason);
    void closeFrame(std::size_t depth);
    void limitDescriptors(std::size_t keepFrom);
    void rememberIdentity(std::size_t depth);
    void showProgress();
    void skip(const std::string &path, const QString &reason);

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
    bool m_sizesDenied = false;     ///< the current folder's file sizes could not be read
    DirectoryReader m_reader;
    SizeTestCache m_tests;
    SizeTest::State m_lastState = SizeTest::State::Ready;
    std::string m_fileNames;                  ///< the current folder's regular files, each ended by a NUL
    std::vector<const char *> m_namePointers;
    std::vector<SizeFetcher::Answer> m_answers;
    SizeFetcher m_sizes;
    QList<SkippedFolder> m_skipped;
};
