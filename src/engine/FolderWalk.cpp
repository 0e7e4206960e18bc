#include "engine/FolderWalk.h"

#include "base/Failure.h"
#include "engine/FolderPath.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace {

QString reasonText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString cannotOpen(int error)
{
    return QStringLiteral("cannot open it: %1").arg(reasonText(error));
}

std::size_t nameEnd(const std::string &names, std::size_t at)
{
    return at + std::strlen(names.c_str() + at) + 1;
}

} // namespace

FolderReadPtr FolderWalk::Frame::takeRead(std::size_t index)
{
    if (index >= readsFrom && index - readsFrom < reads.size())
        return std::move(reads[index - readsFrom]);
    // Not asked ahead: neither is any before the next one.
    reads.clear();
    readsFrom = index + 1;
    askedOffset = nextOffset;
    return {};
}

FolderWalk::FolderWalk(const OpenedFolder &folder, bool includeSubfolders, CriterionSource &criteria,
                       ResultSink &results, ProgressLine &progress, YieldAndStop &yieldAndStop,
                       bool sameFileSystem)
    : m_folder(folder), m_includeSubfolders(includeSubfolders), m_sameFileSystem(sameFileSystem),
      m_criteria(criteria), m_results(results), m_progress(progress), m_yieldAndStop(yieldAndStop)
{
}

FolderWalk::~FolderWalk()
{
    m_queue.reset(); // first: what is still being read is dropped as it ends
}

QList<SkippedEntry> FolderWalk::run()
{
    m_path.assign(m_folder.path().constData(), static_cast<std::size_t>(m_folder.path().size()));
    m_frames.resize(1);
    m_frames[0].pathLength = m_path.size();
    showProgress();
    // The caller's descriptor stays the caller's: the reads share a copy of it.
    auto top = std::make_shared<PinnedFolder>();
    top->descriptor.reset(::fcntl(m_folder.descriptor(), F_DUPFD_CLOEXEC, 0));
    if (!top->descriptor.valid()) {
        skip(m_path, QStringLiteral("cannot list it: %1").arg(reasonText(errno)));
        return m_skipped;
    }
    top->mount = mountOf(top->descriptor.get());
    m_queue = std::make_unique<ReadQueue>(top->mount);
    auto read = std::make_shared<FolderRead>();
    read->parent = std::move(top);
    read->sizesWanted = sizesWanted();
    read->sameFileSystem = m_sameFileSystem;
    m_queue->ask(read);
    if (!m_queue->await(read, *this, 0) || m_stopped)
        return m_skipped;
    if (read->cutShort || read->openError != 0) {
        skip(m_path, QStringLiteral("cannot list it: %1").arg(reasonText(read->openError ? read->openError : EIO)));
        return m_skipped;
    }
    m_current = read;
    pushFrame(0, *read);
    planAhead();
    useListing();
    while (enterNextSubfolder()) {
    }
    return m_skipped;
}

FolderReadPtr FolderWalk::readOf(std::size_t depth, std::uint32_t index, std::string name, bool ahead) const
{
    const Frame &frame = m_frames[depth];
    auto read = std::make_shared<FolderRead>();
    read->parent = frame.folder;
    read->name = std::move(name);
    read->place = frame.place;
    read->place.push_back(index);
    read->inode = index < frame.subfolderInodes.size() ? frame.subfolderInodes[index] : 0;
    read->sizesWanted = sizesWanted();
    read->readAhead = ahead;
    read->sameFileSystem = m_sameFileSystem;
    return read;
}

bool FolderWalk::offerYield()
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
    if (frame.nextOffset >= frame.subfolders.size()) {
        if (m_depth == 0)
            return false;
        closeFrame(m_depth--);
        return true;
    }
    // Copied: entering the sub-folder may grow the frame stack.
    const std::string name(frame.subfolders.c_str() + frame.nextOffset);
    frame.nextOffset += name.size() + 1;
    const auto index = static_cast<std::uint32_t>(frame.nextIndex);
    FolderReadPtr read = frame.takeRead(frame.nextIndex++);
    if (m_yieldAndStop.yield() || std::exchange(m_othersRan, false)) {
        discardAhead(); // what was read ahead may have changed meanwhile
        read.reset();
    }
    if (m_yieldAndStop.stopRequested())
        return false;
    if (m_includeSubfolders)
        descend(std::move(read), index, name);
    return true;
}

void FolderWalk::descend(FolderReadPtr read, std::uint32_t index, const std::string &name)
{
    const std::size_t parent = m_depth;
    m_path.resize(m_frames[parent].pathLength);
    appendPathComponent(m_path, name);
    showProgress();
    QString reason;
    if (!readSubfolder(read, index, name, reason)) {
        if (!reason.isEmpty())
            skip(m_path, reason);
        return;
    }
    if (std::exchange(m_othersRan, false))
        discardAhead(); // the folders read ahead while the walk waited may have changed
    m_current = std::move(read);
    pushFrame(parent + 1, *m_current);
    m_depth = parent + 1;
    planAhead();
    useListing();
}

bool FolderWalk::readSubfolder(FolderReadPtr &read, std::uint32_t index, const std::string &name, QString &reason)
{
    const std::size_t parent = m_depth;
    for (;;) {
        if (!read) {
            if (!reopen(parent, reason))
                return false;
            read = readOf(parent, index, name, false);
            m_queue->ask(read);
        }
        const bool ahead = read->readAhead;
        if (!m_queue->await(read, *this, 0) || m_stopped)
            return false;
        const bool outOfDescriptors = read->openError == EMFILE || read->openError == ENFILE;
        if (ahead && (read->cutShort || outOfDescriptors)) {
            // Read ahead but of no use here (too large to hold, or out of
            // descriptors for the moment): read again, now for the walk.
            if (outOfDescriptors)
                discardAhead();
            read.reset();
            continue;
        }
        break;
    }
    if (read->notEntered)
        return false; // not news to the user
    if (read->openError != 0) {
        reason = cannotOpen(read->openError);
        return false;
    }
    return !read->cutShort;
}

void FolderWalk::pushFrame(std::size_t depth, FolderRead &read)
{
    if (depth >= m_frames.size())
        m_frames.resize(depth + 1);
    Frame &frame = m_frames[depth];
    frame.folder = read.folder;
    frame.place = std::move(read.place);
    frame.device = read.folderDevice;
    frame.inode = read.folderInode;
    frame.pathLength = m_path.size();
    frame.subfolders.swap(read.listing.subfolders);
    frame.subfolderInodes.swap(read.listing.subfolderInodes);
    frame.nextOffset = 0;
    frame.nextIndex = 0;
    frame.reads = std::move(read.subfolderReads);
    frame.readsFrom = 0;
    frame.askedOffset = 0;
    for (std::size_t k = 0; k < frame.reads.size(); ++k)
        frame.askedOffset = nameEnd(frame.subfolders, frame.askedOffset);
    if (depth == 0 || !frame.folder)
        return; // a folder with nothing below it gave its descriptor back as it was read
    ++m_openCount;
    if (depth < m_lowestOpen)
        m_lowestOpen = depth;
    limitDescriptors(depth);
}

void FolderWalk::planAhead()
{
    // The sub-folders still to enter, deepest frame first: the order the walk
    // will take them in, as far as the queue's window reaches.
    if (!m_includeSubfolders)
        return;
    for (std::size_t depth = m_depth + 1; depth-- > 0;) {
        Frame &frame = m_frames[depth];
        if (frame.askedOffset >= frame.subfolders.size())
            continue;
        if (!frame.folder)
            return; // far off: its descriptor was given up
        while (frame.askedOffset < frame.subfolders.size()) {
            const auto index = static_cast<std::uint32_t>(frame.readsFrom + frame.reads.size());
            FolderReadPtr read = readOf(depth, index, frame.subfolders.c_str() + frame.askedOffset, true);
            if (!m_queue->ask(read))
                return; // the window is full of nearer reads
            frame.reads.push_back(std::move(read));
            frame.askedOffset = nameEnd(frame.subfolders, frame.askedOffset);
        }
    }
}

void FolderWalk::discardAhead()
{
    m_queue->discard();
    for (std::size_t depth = 0; depth < m_frames.size(); ++depth) { // also a frame being pushed
        Frame &frame = m_frames[depth];
        frame.reads.clear();
        frame.readsFrom = frame.nextIndex;
        frame.askedOffset = frame.nextOffset;
    }
}

void FolderWalk::useListing()
{
    const FolderListing &listing = m_current->listing;
    if (listing.listError != 0)
        skip(m_path, QStringLiteral("cannot list it: %1").arg(reasonText(listing.listError)));
    // An entry whose type could not be read may be a file or a whole tree: named, not guessed at.
    for (const UntypedEntry &entry : listing.untyped)
        skipEntry(entry.name.c_str(),
                  QStringLiteral("cannot tell whether it is a file or a folder: %1").arg(reasonText(entry.error)));
    m_queue->noteProgress((m_current->folder ? m_current->folder : m_current->parent)->mount);
    testFiles();
}

void FolderWalk::testFiles()
{
    m_tests.noteLocale();
    const std::size_t count = m_current->listing.fileCount();
    std::size_t work = 0; // since the last yield, in tests
    // Files whose sizes are in: a large folder's first are tested while the rest are queried.
    std::size_t sized = m_queue->sizedFiles(*m_current);
    for (std::size_t i = 0; i < count && !m_stopped; ++i) {
        if (++work >= entriesPerPace) {
            work = 0;
            if (!keepGoing())
                return;
        }
        if (i >= sized) {
            if (!m_queue->await(m_current, *this, i + 1) || m_current->cutShort)
                return; // stopped (only a stop cuts short the walk's own read)
            sized = m_queue->sizedFiles(*m_current);
        }
        testFile(i);
    }
}

void FolderWalk::testFile(std::size_t file)
{
    const SizeTest &test = m_tests.testFor(m_criteria.criterion());
    m_lastState = test.state;
    if (test.state == SizeTest::State::NoMatch)
        return;
    FolderListing &listing = m_current->listing;
    const char *name = listing.fileName(file);
    const QByteArray path = QByteArray::fromRawData(m_path.data(), static_cast<qsizetype>(m_path.size()));
    if (test.state == SizeTest::State::BadBound)
        throw Failure(QStringLiteral("Cannot test the size of \"%1\": the bound \"%2\" is not a number")
                          .arg(QFile::decodeName(joinPath(path, name)), test.badBound));
    // Read without sizes while nothing could match: the criterion changed meanwhile.
    if (!listing.sizesRead && !m_queue->awaitSizes(m_current, *this))
        return;
    const FileSize &answer = listing.sizes[file];
    if (answer.error != 0) {
        if (answer.error != ENOENT) // a file that vanished since the listing is no loss
            skipEntry(name, QStringLiteral("cannot read its size: %1").arg(reasonText(answer.error)));
        return;
    }
    if (answer.regular && test.matches(answer.bytes))
        m_results.appendResult(joinPath(path, name), answer.bytes, test.unit);
}

bool FolderWalk::reopen(std::size_t depth, QString &reason)
{
    if (m_frames[depth].folder)
        return true;
    std::size_t ancestor = depth;
    while (!m_frames[ancestor].folder)
        --ancestor; // the top-level frame is always open
    for (std::size_t level = ancestor + 1; level <= depth; ++level) {
        const std::size_t parentLength = m_frames[level - 1].pathLength;
        const std::size_t start = parentLength + (m_path[parentLength - 1] == '/' ? 0 : 1);
        Frame &frame = m_frames[level];
        FolderReadPtr read = readOf(level - 1, 0, m_path.substr(start, frame.pathLength - start), false);
        read->place.clear(); // the walk waits for it: it goes first
        read->listWanted = false;
        m_queue->ask(read);
        if (!m_queue->await(read, *this) || m_stopped)
            return false;
        if (read->openError != 0 || !read->folder) {
            reason = cannotOpen(read->openError ? read->openError : EXDEV);
            return false;
        }
        // Reopened by name: it must still be the folder that was listed.
        if (read->folderDevice != frame.device || read->folderInode != frame.inode) {
            reason = QStringLiteral("cannot open it: a folder above it was moved or replaced during the search");
            return false;
        }
        frame.folder = read->folder;
        ++m_openCount;
        if (level < m_lowestOpen)
            m_lowestOpen = level;
        limitDescriptors(level);
    }
    return true;
}

void FolderWalk::closeFrame(std::size_t depth)
{
    Frame &frame = m_frames[depth];
    if (depth == 0 || !frame.folder)
        return;
    frame.folder.reset();
    --m_openCount;
}

void FolderWalk::limitDescriptors(std::size_t keepFrom)
{
    // The shallowest frames are needed last, so they give up their descriptor
    // first; the reads asked below them would keep it open, so they go too.
    bool gaveUp = false;
    while (m_openCount > maxOpenFrames && m_lowestOpen < keepFrom) {
        rememberIdentity(m_frames[m_lowestOpen]);
        closeFrame(m_lowestOpen);
        ++m_lowestOpen;
        gaveUp = true;
    }
    if (gaveUp)
        discardAhead();
}

void FolderWalk::rememberIdentity(Frame &frame)
{
    // Where the reader did not tell it (a trusted disk, where asking here is safe).
    struct stat status {};
    if (frame.device == 0 && frame.inode == 0 && frame.folder && ::fstat(frame.folder->descriptor.get(), &status) == 0) {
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
