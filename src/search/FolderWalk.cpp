/*
 * Walks a folder tree depth first without recursion. It tests each regular file's size against the
 * current criterion, reports the files that match, and collects the folders it could not read. run
 * lists the top folder, then calls enterNextSubfolder repeatedly; each call either enters one
 * pending sub-folder through descend or pops a finished frame. Every folder is listed in full
 * before any of its sub-folders is entered, so a frame keeps only the names still to enter. m_path
 * holds the current path, and each frame's pathLength marks its prefix, which is what lets closed
 * frames be reopened by name.
 */
#include "FolderWalk.h"

#include "FolderPath.h"
#include "shell/Failure.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Descriptors the walk may hold at once; deeper ancestors are reopened on demand.
constexpr std::size_t MaxOpenFrames = 64;
// With O_NOFOLLOW and O_DIRECTORY, a name that became a link or a file after the listing fails to
// open instead of being entered.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Returns 0 when the query fails; that mode is neither a file nor a folder, so classifyUnknown
// drops the name.
mode_t statMode(int directory, const char *name)
{
    struct stat status {};
    return ::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0 ? status.st_mode : 0;
}

QString reasonText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

FolderWalk::FolderWalk(const OpenedFolder &folder, bool includeSubfolders, CriterionSource &criteria,
                       ResultSink &results, ProgressLine &progress, YieldAndStop &yieldAndStop)
    : m_folder(folder), m_includeSubfolders(includeSubfolders), m_criteria(criteria), m_results(results),
      m_progress(progress), m_yieldAndStop(yieldAndStop)
{
}

FolderWalk::~FolderWalk()
{
    // Starts at 1 because frame 0's descriptor belongs to the caller; frames already given up or
    // popped hold -1, and closeFrame passes them over.
    for (std::size_t depth = 1; depth < m_frames.size(); ++depth)
        closeFrame(depth);
}

QList<SkippedFolder> FolderWalk::run()
{
    m_path.assign(m_folder.path().constData(), static_cast<std::size_t>(m_folder.path().size()));
    // Frame 0 is never counted in m_openCount and never closed, so reopen can always start from
    // it.
    m_frames.resize(1);
    Frame &top = m_frames[0];
    top.descriptor = m_folder.descriptor();
    top.pathLength = m_path.size();
    showProgress();
    listFolder(0);
    // Each pass handles one sub-folder or one return to a parent. The loop ends when the top frame
    // has no names left or a stop is requested.
    while (enterNextSubfolder()) {
    }
    return m_skipped;
}

bool FolderWalk::enterNextSubfolder()
{
    Frame &frame = m_frames[m_depth];
    // Popping closes the frame but leaves its name list; openFrame clears that list when the slot
    // is reused for a new folder.
    if (frame.nextSubfolder >= frame.subfolders.size()) {
        if (m_depth == 0)
            return false;
        closeFrame(m_depth--);
        return true;
    }
    // Copied: entering the sub-folder may grow the frame stack.
    const std::string name(frame.subfolders.c_str() + frame.nextSubfolder);
    // The +1 steps over the NUL. E.g. for "a\0bc\0" the offset goes 0, 2, 5, and 5 equals the
    // size, so the frame is done.
    frame.nextSubfolder += name.size() + 1;
    // The yield and the stop poll come before every sub-folder, even when sub-folders are not
    // entered, so a stop never cuts a folder's file tests short.
    m_yieldAndStop.yield();
    if (m_yieldAndStop.stopRequested())
        return false;
    if (m_includeSubfolders)
        descend(name);
    return true;
}

void FolderWalk::descend(std::string_view name)
{
    const std::size_t parent = m_depth;
    // Cuts off any deeper path still left in m_path from a sibling entered earlier.
    m_path.resize(m_frames[parent].pathLength);
    appendPathComponent(m_path, name);
    showProgress();
    QString reason;
    // m_path already names the sub-folder, so the sub-folder is what gets reported; the parent
    // stays closed, and the next sibling tries to reopen it again.
    if (!reopen(parent, reason)) {
        skip(m_path, reason);
        return;
    }
    const std::string cName(name);
    if (!openFrame(parent + 1, m_frames[parent].descriptor, cName.c_str(), false, reason)) {
        skip(m_path, reason);
        return;
    }
    m_depth = parent + 1;
    listFolder(m_depth);
}

void FolderWalk::listFolder(std::size_t depth)
{
    const int directory = m_frames[depth].descriptor;
    // Reset per folder, so each folder reports at most one size failure.
    m_sizesDenied = false;
    // The top folder's descriptor belongs to the caller and may have been read before.
    m_reader.start(directory, depth == 0);
    m_fileNames.clear();
    DirectoryEntry entry;
    while (m_reader.next(entry)) {
        if (entry.type == DT_REG)
            m_fileNames.append(entry.name).push_back('\0');
        else if (entry.type == DT_DIR)
            m_frames[depth].subfolders.append(entry.name).push_back('\0');
        else if (entry.type == DT_UNKNOWN)
            classifyUnknown(depth, entry.name);
    }
    // The names read before the error are still tested and entered.
    if (m_reader.error() != 0)
        skip(m_path, QStringLiteral("cannot list it: %1").arg(reasonText(m_reader.error())));
    testFiles(directory);
}

void FolderWalk::classifyUnknown(std::size_t depth, std::string_view name)
{
    // Only where the file system leaves the type open does the listing cost a type query.
    const mode_t mode = statMode(m_frames[depth].descriptor, name.data());
    if (S_ISREG(mode))
        m_fileNames.append(name).push_back('\0');
    else if (S_ISDIR(mode))
        m_frames[depth].subfolders.append(name).push_back('\0');
}

void FolderWalk::testFiles(int directory)
{
    m_tests.noteLocale();
    m_namePointers.clear();
    for (std::size_t at = 0; at < m_fileNames.size(); at += std::strlen(m_fileNames.c_str() + at) + 1)
        m_namePointers.push_back(m_fileNames.c_str() + at);
    // Sizes are read ahead only while the criterion in force can match anything.
    const bool ahead = m_lastState != SizeTest::State::NoMatch;
    // m_lastState comes from the last file tested, possibly in an earlier folder. After NoMatch,
    // testFile returns before it looks at a size, so reading ahead would be wasted.
    if (!ahead) {
        for (const char *name : m_namePointers)
            testFile(directory, name, nullptr);
        return;
    }
    // The files whose sizes are in are tested while the helper reads the rest.
    const std::size_t ready = m_sizes.start(directory, m_namePointers, m_answers);
    struct Finish
    {
        SizeFetcher &sizes;
        ~Finish() { sizes.finish(); } // also when a test throws: the helper must be done with our buffers
    } finish{m_sizes};
    for (std::size_t i = 0; i < m_namePointers.size(); ++i) {
        // Answers from ready onward may be read only after finish; the guard's later call then
        // returns at once.
        if (i == ready)
            m_sizes.finish();
        testFile(directory, m_namePointers[i], &m_answers[i]);
    }
}

void FolderWalk::testFile(int directory, const char *name, const SizeFetcher::Answer *known)
{
    // The criterion is fetched for each file, so it may change partway through a folder.
    const SizeTest &test = m_tests.testFor(m_criteria.criterion());
    m_lastState = test.state;
    if (test.state == SizeTest::State::NoMatch)
        return;
    // Views m_path without copying it; m_path does not change while a file is tested.
    const QByteArray path = QByteArray::fromRawData(m_path.data(), static_cast<qsizetype>(m_path.size()));
    // Thrown before any size is read; the Finish guard in testFiles still waits for the helper.
    if (test.state == SizeTest::State::BadBound)
        throw Failure(QStringLiteral("Cannot test the size of \"%1\": the bound \"%2\" is not a number")
                          .arg(QFile::decodeName(joinPath(path, name)), test.badBound));
    const SizeFetcher::Answer answer = known ? *known : SizeFetcher::query(directory, name);
    if (answer.error != 0) {
        // A file that vanished since the listing is passed over.
        if (answer.error != ENOENT && !m_sizesDenied) {
            m_sizesDenied = true;
            skip(m_path, QStringLiteral("cannot read the size of its files: %1").arg(reasonText(answer.error)));
        }
        return;
    }
    // regular is checked again because the name may have been replaced since the listing.
    if (answer.regular && test.matches(answer.bytes))
        m_results.appendResult(joinPath(path, name), answer.bytes, test.unit);
}

// Reopens closed frames from the nearest open ancestor down to depth, one name at a time. Each
// reopened frame is checked against the identity noted when it was closed.
bool FolderWalk::reopen(std::size_t depth, QString &reason)
{
    if (m_frames[depth].descriptor >= 0)
        return true;
    std::size_t ancestor = depth;
    while (m_frames[ancestor].descriptor < 0)
        --ancestor;   // the top-level frame is always open
    for (std::size_t level = ancestor + 1; level <= depth; ++level) {
        const std::size_t parentLength = m_frames[level - 1].pathLength;
        // E.g. parent "/data" (5 bytes) and child "/data/logs" (10 bytes) give start 6 and name
        // "logs"; parent "/" (1 byte) and child "/usr" (4 bytes) give start 1 and name "usr".
        const std::size_t start = parentLength + (m_path[parentLength - 1] == '/' ? 0 : 1);
        const std::string name = m_path.substr(start, m_frames[level].pathLength - start);
        if (!openFrame(level, m_frames[level - 1].descriptor, name.c_str(), true, reason))
            return false;
    }
    return true;
}

bool FolderWalk::openFrame(std::size_t depth, int parent, const char *name, bool verify, QString &reason)
{
    const int descriptor = ::openat(parent, name, FolderFlags);
    if (descriptor < 0) {
        reason = QStringLiteral("cannot open it: %1").arg(reasonText(errno));
        return false;
    }
    // Resizing may move the frames, which is why enterNextSubfolder copies the name before descend
    // reaches this call.
    if (depth >= m_frames.size())
        m_frames.resize(depth + 1);
    Frame &frame = m_frames[depth];
    struct stat status {};
    if (verify && (::fstat(descriptor, &status) != 0 || frame.device != status.st_dev || frame.inode != status.st_ino)) {
        // Reopened by name: it must still be the folder that was listed.
        ::close(descriptor);
        reason = QStringLiteral("cannot open it: a folder above it was moved or replaced during the search");
        return false;
    }
    if (!verify) {
        frame.pathLength = m_path.size();
        frame.subfolders.clear();
        frame.nextSubfolder = 0;
    }
    frame.descriptor = descriptor;
    ++m_openCount;
    // Reopening a shallower frame lowers m_lowestOpen, keeping true the rule that every frame
    // below it is closed.
    if (depth < m_lowestOpen)
        m_lowestOpen = depth;
    limitDescriptors(depth);
    return true;
}

void FolderWalk::closeFrame(std::size_t depth)
{
    Frame &frame = m_frames[depth];
    // Frame 0 is the caller's descriptor and the start of every reopen chain.
    if (depth == 0 || frame.descriptor < 0)
        return;
    ::close(frame.descriptor);
    frame.descriptor = -1;
    --m_openCount;
}

// Frames at keepFrom or deeper are never given up. E.g. entering depth 65 with frames 1 to 65 open
// makes 65 open, above 64, so frame 1 closes and m_lowestOpen becomes 2.
void FolderWalk::limitDescriptors(std::size_t keepFrom)
{
    // The shallowest frames are needed last, so they give up their descriptor first.
    while (m_openCount > MaxOpenFrames && m_lowestOpen < keepFrom) {
        // The identity can be read only from the open descriptor, so it is taken before closing.
        rememberIdentity(m_lowestOpen);
        closeFrame(m_lowestOpen);
        ++m_lowestOpen;
    }
}

void FolderWalk::rememberIdentity(std::size_t depth)
{
    // Taken only from a descriptor about to be given up, to check its reopening.
    Frame &frame = m_frames[depth];
    struct stat status {};
    if (frame.descriptor >= 0 && ::fstat(frame.descriptor, &status) == 0) {
        frame.device = status.st_dev;
        frame.inode = status.st_ino;
    }
}

void FolderWalk::showProgress()
{
    m_progress.showProgress(QLatin1String("Searching ")
                            + QFile::decodeName(QByteArray(m_path.data(), static_cast<qsizetype>(m_path.size()))));
}

void FolderWalk::skip(const std::string &path, const QString &reason)
{
    m_skipped.append({QByteArray(path.data(), static_cast<qsizetype>(path.size())), reason});
}

QList<SkippedFolder> SearchFolder(const OpenedFolder &folder, bool includeSubfolders, CriterionSource &criteria,
                                  ResultSink &results, ProgressLine &progress, YieldAndStop &yieldAndStop)
{
    // The walk lives on the stack, so its destructor closes the descriptors it opened even when a
    // stop ends the walk or Failure is thrown.
    FolderWalk walk(folder, includeSubfolders, criteria, results, progress, yieldAndStop);
    return walk.run();
}
