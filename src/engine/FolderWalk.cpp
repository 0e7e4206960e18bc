#include "engine/FolderWalk.h"

#include "base/Failure.h"
#include "engine/FolderPath.h"

#include <QFile>
#include <cerrno>
#include <utility>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QString reasonText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString cannotOpen(int error)
{
    return QStringLiteral("cannot open it: %1").arg(reasonText(error));
}

} // namespace

FolderWalk::FolderWalk(const OpenedFolder &folder, bool includeSubfolders, CriterionSource &criteria,
                       ResultSink &results, ProgressLine &progress, YieldAndStop &yieldAndStop,
                       bool sameFileSystem)
    : m_folder(folder), m_includeSubfolders(includeSubfolders), m_criteria(criteria), m_results(results),
      m_progress(progress), m_yieldAndStop(yieldAndStop), m_prefetch(sameFileSystem)
{
}

FolderWalk::~FolderWalk()
{
    m_prefetch.stop(); // first: it may be reading through the frames' descriptors
    m_listing.closeDescriptor();
    for (std::size_t depth = 1; depth < m_frames.size(); ++depth)
        closeFrame(depth);
}

QList<SkippedEntry> FolderWalk::run()
{
    m_path.assign(m_folder.path().constData(), static_cast<std::size_t>(m_folder.path().size()));
    m_frames.resize(1);
    Frame &top = m_frames[0];
    top.serial = m_prefetch.newSerial();
    top.pathLength = m_path.size();
    showProgress();
    // The top folder's descriptor belongs to the caller and may have been read before.
    m_prefetch.readOpen(directory(0), true, sizesWanted(), m_listing, this);
    if (m_stopped)
        return m_skipped;
    top.subfolders.swap(m_listing.subfolders);
    planAhead();
    useListing(0);
    while (enterNextSubfolder()) {
    }
    return m_skipped;
}

bool FolderWalk::keepGoing()
{
    if (m_yieldAndStop.yieldInFolder()) {
        m_othersRan = true;
        m_tests.noteLocale(); // the rest of the folder is tested in the locale now in force
    }
    m_stopped = m_stopped || m_yieldAndStop.stopRequested();
    return !m_stopped;
}

bool FolderWalk::enterNextSubfolder()
{
    if (m_stopped)
        return false;
    Frame &frame = m_frames[m_depth];
    if (frame.nextSubfolder >= frame.subfolders.size()) {
        if (m_depth == 0)
            return false;
        closeFrame(m_depth--);
        return true;
    }
    // Copied: entering the sub-folder may grow the frame stack.
    const FolderKey key{frame.serial, frame.nextSubfolder};
    const std::string name(frame.subfolders.c_str() + frame.nextSubfolder);
    frame.nextSubfolder += name.size() + 1;
    if (m_yieldAndStop.yield() || std::exchange(m_othersRan, false))
        m_prefetch.discard(this); // what was read ahead may have changed meanwhile
    if (m_yieldAndStop.stopRequested())
        return false;
    if (m_includeSubfolders)
        descend(key, name);
    return true;
}

void FolderWalk::descend(const FolderKey &key, const std::string &name)
{
    const std::size_t parent = m_depth;
    m_path.resize(m_frames[parent].pathLength);
    appendPathComponent(m_path, name);
    showProgress();
    QString reason;
    if (!readSubfolder(key, name, reason)) {
        if (!reason.isEmpty())
            skip(m_path, reason);
        return;
    }
    if (std::exchange(m_othersRan, false))
        m_prefetch.discard(this); // the folders read ahead while the walk waited may have changed
    pushFrame(parent + 1);
    m_depth = parent + 1;
    planAhead();
    useListing(m_depth);
}

bool FolderWalk::readSubfolder(const FolderKey &key, const std::string &name, QString &reason)
{
    const std::size_t parent = m_depth;
    if (!m_prefetch.take(key, m_listing, this)) {
        if (m_stopped || !reopen(parent, reason))
            return false;
        m_prefetch.read(directory(parent), name.c_str(), sizesWanted(), m_listing, this);
        m_listing.serial = m_prefetch.newSerial();
    }
    if (m_stopped || m_listing.notEntered) {
        m_listing.closeDescriptor();
        return false; // neither is news to the user
    }
    if (m_listing.openError == 0)
        return true; // a folder read ahead with nothing left to read through may come closed
    reason = cannotOpen(m_listing.openError);
    return false;
}

void FolderWalk::pushFrame(std::size_t depth)
{
    if (depth >= m_frames.size())
        m_frames.resize(depth + 1);
    Frame &frame = m_frames[depth];
    frame.descriptor = std::move(m_listing.descriptor);
    frame.serial = m_listing.serial;
    frame.pathLength = m_path.size();
    frame.subfolders.swap(m_listing.subfolders); // the buffers go round: no allocation per folder
    frame.nextSubfolder = 0;
    if (!frame.descriptor.valid())
        return;
    ++m_openCount;
    if (depth < m_lowestOpen)
        m_lowestOpen = depth;
    limitDescriptors(depth);
}

void FolderWalk::planAhead()
{
    // The sub-folders still to enter, deepest frame first: the order the walk
    // will take them in. The entries are reused: no allocation per folder.
    std::size_t planned = 0;
    const std::size_t window = m_includeSubfolders ? m_prefetch.window() : 0;
    for (std::size_t depth = m_depth + 1; depth-- > 0 && planned < window;) {
        const Frame &frame = m_frames[depth];
        if (frame.nextSubfolder >= frame.subfolders.size())
            continue; // nothing left to enter here
        if (directory(depth) < 0)
            break; // far off: its descriptor was given up
        for (std::size_t at = frame.nextSubfolder; at < frame.subfolders.size() && planned < window;) {
            const char *name = frame.subfolders.c_str() + at;
            const std::size_t length = std::strlen(name);
            if (planned == m_plan.size())
                m_plan.emplace_back();
            PlannedFolder &next = m_plan[planned++];
            next.key = {frame.serial, at};
            next.parentDescriptor = directory(depth);
            next.name.assign(name, length);
            at += length + 1;
        }
    }
    m_prefetch.plan(m_plan, planned, sizesWanted());
}

void FolderWalk::useListing(std::size_t depth)
{
    if (m_listing.listError != 0)
        skip(m_path, QStringLiteral("cannot list it: %1").arg(reasonText(m_listing.listError)));
    // An entry whose type could not be read may be a file or a whole tree: named, not guessed at.
    for (const UntypedEntry &entry : m_listing.untyped)
        skipEntry(entry.name.c_str(),
                  QStringLiteral("cannot tell whether it is a file or a folder: %1").arg(reasonText(entry.error)));
    testFiles(directory(depth));
}

void FolderWalk::testFiles(int directory)
{
    m_tests.noteLocale();
    listNames(m_listing.files, m_namePointers);
    std::size_t work = 0; // since the last yield, in tests of a known size
    for (std::size_t i = 0; i < m_namePointers.size(); ++i) {
        // A size still to query costs about as much as a handful of tests.
        work += m_listing.sizesRead ? 1 : entriesPerPace / sizesPerPace;
        if (work >= entriesPerPace) {
            work = 0;
            if (!keepGoing())
                return;
        }
        testFile(directory, m_namePointers[i], m_listing.sizesRead ? &m_listing.sizes[i] : nullptr);
    }
}

void FolderWalk::testFile(int directory, const char *name, const FileSize *known)
{
    const SizeTest &test = m_tests.testFor(m_criteria.criterion());
    m_lastState = test.state;
    if (test.state == SizeTest::State::NoMatch)
        return;
    const QByteArray path = QByteArray::fromRawData(m_path.data(), static_cast<qsizetype>(m_path.size()));
    if (test.state == SizeTest::State::BadBound)
        throw Failure(QStringLiteral("Cannot test the size of \"%1\": the bound \"%2\" is not a number")
                          .arg(QFile::decodeName(joinPath(path, name)), test.badBound));
    FileSize answer = known ? *known : queryFileSize(directory, name);
    // A query that fails is asked once more before the file is named as
    // missed; a file that vanished since the listing is no loss.
    if (answer.error != 0 && answer.error != ENOENT)
        answer = queryFileSize(directory, name);
    if (answer.error != 0) {
        if (answer.error != ENOENT)
            skipEntry(name, QStringLiteral("cannot read its size: %1").arg(reasonText(answer.error)));
        return;
    }
    if (answer.regular && test.matches(answer.bytes))
        m_results.appendResult(joinPath(path, name), answer.bytes, test.unit);
}

bool FolderWalk::reopen(std::size_t depth, QString &reason)
{
    if (directory(depth) >= 0)
        return true;
    std::size_t ancestor = depth;
    while (directory(ancestor) < 0)
        --ancestor;   // the top-level frame is always open
    for (std::size_t level = ancestor + 1; level <= depth; ++level) {
        const std::size_t parentLength = m_frames[level - 1].pathLength;
        const std::size_t start = parentLength + (m_path[parentLength - 1] == '/' ? 0 : 1);
        const std::string name = m_path.substr(start, m_frames[level].pathLength - start);
        if (!reopenFrame(level, name.c_str(), reason))
            return false;
    }
    return true;
}

bool FolderWalk::reopenFrame(std::size_t depth, const char *name, QString &reason)
{
    UniqueFd descriptor(::openat(directory(depth - 1), name, FolderFlags));
    if (!descriptor.valid()) {
        reason = cannotOpen(errno);
        return false;
    }
    Frame &frame = m_frames[depth];
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0 || frame.device != status.st_dev || frame.inode != status.st_ino) {
        // Reopened by name: it must still be the folder that was listed.
        reason = QStringLiteral("cannot open it: a folder above it was moved or replaced during the search");
        return false;
    }
    frame.descriptor = std::move(descriptor);
    ++m_openCount;
    if (depth < m_lowestOpen)
        m_lowestOpen = depth;
    limitDescriptors(depth);
    return true;
}

void FolderWalk::closeFrame(std::size_t depth)
{
    Frame &frame = m_frames[depth];
    if (depth == 0 || !frame.descriptor.valid())
        return;
    m_prefetch.forgetParent(frame.serial, this);
    frame.descriptor.reset();
    --m_openCount;
}

void FolderWalk::limitDescriptors(std::size_t keepFrom)
{
    // The shallowest frames are needed last, so they give up their descriptor first.
    while (m_openCount > maxOpenFrames && m_lowestOpen < keepFrom) {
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
    if (frame.descriptor.valid() && ::fstat(frame.descriptor.get(), &status) == 0) {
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
    m_skipped.append({QByteArray(path.data(), static_cast<qsizetype>(path.size())), reason, true});
}

void FolderWalk::skipEntry(const char *name, const QString &reason)
{
    const QByteArray folder = QByteArray::fromRawData(m_path.data(), static_cast<qsizetype>(m_path.size()));
    m_skipped.append({joinPath(folder, name), reason, false});
}

QList<SkippedEntry> SearchFolder(const OpenedFolder &folder, bool includeSubfolders, CriterionSource &criteria,
                                  ResultSink &results, ProgressLine &progress, YieldAndStop &yieldAndStop,
                                  bool sameFileSystem)
{
    FolderWalk walk(folder, includeSubfolders, criteria, results, progress, yieldAndStop, sameFileSystem);
    try {
        return walk.run();
    } catch (const Failure &failure) {
        throw SearchFailure(failure.description(), walk.skipped());
    }
}
