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
      m_progress(progress), m_yieldAndStop(yieldAndStop), m_topMount(mountOf(folder.descriptor())),
      m_realTop(realPathOf(folder.descriptor())), m_queue(m_topMount, sameFileSystem)
{
}

FolderWalk::~FolderWalk() = default;

QList<SkippedEntry> FolderWalk::run()
{
    m_path.assign(m_folder.path().constData(), static_cast<std::size_t>(m_folder.path().size()));
    m_frames.resize(1);
    m_frames[0].pathLength = m_path.size();
    showProgress();
    // The caller's descriptor is the caller's: the reads hold a copy of their own,
    // which a worker may keep past the walk's end.
    const FolderPin top = std::make_shared<const PinnedFolder>(
        PinnedFolder{UniqueFd(::fcntl(m_folder.descriptor(), F_DUPFD_CLOEXEC, 0)), m_topMount});
    std::unique_ptr<ReadRequest> read = m_queue.read(listRequest(top, {}, 0), *this, mayRunHere(top));
    if (!read)
        return m_skipped;
    if (read->listing.openError != 0) {
        skip(m_path, cannotOpen(read->listing.openError));
        return m_skipped;
    }
    pushFrame(0, *read);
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
    const ino_t inode = frame.subfolderInodes[frame.nextIndex++];
    frame.nextSubfolder += name.size() + 1;
    m_queue.noteProgress(1);
    if (m_yieldAndStop.yield() || std::exchange(m_othersRan, false))
        m_queue.discard(); // what was read ahead may have changed meanwhile
    if (m_yieldAndStop.stopRequested())
        return false;
    if (m_includeSubfolders)
        descend(key, name, inode);
    return true;
}

void FolderWalk::descend(const FolderKey &key, const std::string &name, ino_t inode)
{
    const std::size_t parent = m_depth;
    m_path.resize(m_frames[parent].pathLength);
    appendPathComponent(m_path, name);
    showProgress();
    std::unique_ptr<ReadRequest> read = readSubfolder(key, name, inode);
    if (!read || m_stopped || read->listing.notEntered)
        return; // neither is news to the user
    if (read->listing.openError != 0) {
        skip(m_path, cannotOpen(read->listing.openError));
        return;
    }
    if (std::exchange(m_othersRan, false))
        m_queue.discard(); // the folders read ahead while the walk waited may have changed
    pushFrame(parent + 1, *read);
    m_depth = parent + 1;
    planAhead();
    useListing(m_depth);
}

std::unique_ptr<ReadRequest> FolderWalk::readSubfolder(const FolderKey &key, const std::string &name, ino_t inode)
{
    const std::size_t parent = m_depth;
    ReadRequest *asked = m_queue.claim(key);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::unique_ptr<ReadRequest> read;
        if (asked) {
            read = m_queue.await(asked, *this, mayRunHere(m_frames[parent].pin));
        } else {
            QString reason;
            if (!reopen(parent, reason)) {
                if (!m_stopped)
                    skip(m_path, reason);
                return nullptr;
            }
            read = m_queue.read(listRequest(m_frames[parent].pin, name, inode), *this, mayRunHere(m_frames[parent].pin));
        }
        asked = nullptr;
        if (!read)
            return nullptr;
        // Read ahead and too large to hold, or out of descriptors for the moment: read again.
        const int error = read->listing.openError;
        if (!read->listing.cutShort && error != EMFILE && error != ENFILE)
            return read;
        if (m_stopped)
            return nullptr;
    }
    return nullptr;
}

std::unique_ptr<ReadRequest> FolderWalk::listRequest(const FolderPin &parent, const std::string &name,
                                                     ino_t inode) const
{
    auto request = std::make_unique<ReadRequest>();
    request->parent = parent;
    request->name = name;
    request->inode = inode;
    request->sizesWanted = sizesWanted();
    return request;
}

bool FolderWalk::mayRunHere(const FolderPin &parent) const
{
    // Only where a call returns: a local disk, and no mount point of
    // anything else (a share mounted there could hold the walk for good).
    if (!parent || !parent->mount.trusted() || m_realTop.isEmpty())
        return false;
    const std::size_t topLength = std::size_t(m_folder.path().size());
    const QByteArray real = m_realTop + QByteArray::fromRawData(m_path.data() + topLength,
                                                                qsizetype(m_path.size() - topLength));
    return !isMountPoint(real);
}

void FolderWalk::pushFrame(std::size_t depth, ReadRequest &read)
{
    if (depth >= m_frames.size())
        m_frames.resize(depth + 1);
    Frame &frame = m_frames[depth];
    std::swap(m_listing, read.listing); // the buffers go round: no allocation per folder
    frame.pin = std::move(read.folder);
    frame.serial = read.serial;
    frame.device = m_listing.device;
    frame.inode = m_listing.inode;
    frame.trusted = m_listing.mount.trusted();
    frame.pathLength = m_path.size();
    frame.subfolders.swap(m_listing.subfolders);
    frame.subfolderInodes.swap(m_listing.subfolderInodes);
    frame.nextSubfolder = 0;
    frame.nextIndex = 0;
    if (!frame.pin || depth == 0)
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
    const std::size_t window = m_includeSubfolders ? m_queue.window() : 0;
    for (std::size_t depth = m_depth + 1; depth-- > 0 && planned < window;) {
        const Frame &frame = m_frames[depth];
        if (frame.nextSubfolder >= frame.subfolders.size())
            continue; // nothing left to enter here
        if (!frame.pin)
            break; // far off: its descriptor was given up
        std::size_t index = frame.nextIndex;
        for (std::size_t at = frame.nextSubfolder; at < frame.subfolders.size() && planned < window; ++index) {
            const char *name = frame.subfolders.c_str() + at;
            const std::size_t length = std::strlen(name);
            if (planned == m_plan.size())
                m_plan.emplace_back();
            PlannedFolder &next = m_plan[planned++];
            next.key = {frame.serial, at};
            next.parent = frame.pin;
            next.name.assign(name, length);
            next.inode = frame.subfolderInodes[index];
            at += length + 1;
        }
    }
    m_queue.plan(m_plan, planned, sizesWanted());
}

void FolderWalk::useListing(std::size_t depth)
{
    if (m_listing.listError != 0)
        skip(m_path, QStringLiteral("cannot list it: %1").arg(reasonText(m_listing.listError)));
    // An entry whose type could not be read may be a file or a whole tree: named, not guessed at.
    for (const UntypedEntry &entry : m_listing.untyped)
        skipEntry(entry.name.c_str(),
                  QStringLiteral("cannot tell whether it is a file or a folder: %1").arg(reasonText(entry.error)));
    m_queue.noteProgress(m_listing.sizesRead ? m_listing.fileInodes.size() : 0); // readSizes counts the others
    testFiles(depth);
}

void FolderWalk::testFiles(std::size_t depth)
{
    m_tests.noteLocale();
    listNames(m_listing.files, m_namePointers);
    std::size_t work = 0; // since the last yield, in tests
    for (std::size_t i = 0; i < m_namePointers.size() && !m_stopped; ++i) {
        if (++work >= entriesPerPace) {
            work = 0;
            if (!keepGoing())
                return;
        }
        testFile(depth, i);
    }
}

void FolderWalk::testFile(std::size_t depth, std::size_t index)
{
    const SizeTest &test = m_tests.testFor(m_criteria.criterion());
    m_lastState = test.state;
    if (test.state == SizeTest::State::NoMatch)
        return;
    const char *name = m_namePointers[index];
    const QByteArray path = QByteArray::fromRawData(m_path.data(), static_cast<qsizetype>(m_path.size()));
    if (test.state == SizeTest::State::BadBound)
        throw Failure(QStringLiteral("Cannot test the size of \"%1\": the bound \"%2\" is not a number")
                          .arg(QFile::decodeName(joinPath(path, name)), test.badBound));
    if (!m_listing.sizesRead && !readSizes(depth))
        return;
    const FileSize &answer = m_listing.sizes[index];
    if (answer.error != 0) {
        // A file that vanished since the listing is no loss; one whose size was missed is named.
        if (answer.error != ENOENT)
            skipEntry(name, QStringLiteral("cannot read its size: %1").arg(reasonText(answer.error)));
        return;
    }
    if (answer.regular && test.matches(answer.bytes))
        m_results.appendResult(joinPath(path, name), answer.bytes, test.unit);
}

bool FolderWalk::readSizes(std::size_t depth)
{
    // In pieces, each a request of its own, in inode order: several readers
    // share a large folder, and a lone one sweeps the disk once.
    QString reason;
    if (!reopen(depth, reason)) {
        m_listing.sizes.assign(m_namePointers.size(), FileSize{ENOENT, false, 0});
        m_listing.sizesRead = true;
        if (!m_stopped)
            skip(m_path, reason);
        return !m_stopped;
    }
    const FolderPin &folder = m_frames[depth].pin;
    const std::vector<std::uint32_t> order = inodeOrder(m_listing.fileInodes);
    std::vector<ReadRequest *> asked;
    for (std::size_t from = 0; from < order.size(); from += ReadQueue::sizesPerRequest) {
        auto request = std::make_unique<ReadRequest>();
        request->kind = ReadRequest::Kind::Sizes;
        request->parent = folder;
        request->inode = m_listing.fileInodes[order[from]];
        for (std::size_t k = from; k < std::min(order.size(), from + ReadQueue::sizesPerRequest); ++k) {
            request->names.append(m_namePointers[order[k]]).push_back('\0');
            request->places.push_back(order[k]);
        }
        asked.push_back(m_queue.ask(std::move(request)));
    }
    m_listing.sizes.assign(m_namePointers.size(), FileSize{});
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const std::unique_ptr<ReadRequest> read = m_queue.await(asked[i], *this, mayRunHere(folder));
        if (!read || read->listing.cutShort) {
            for (std::size_t rest = i + 1; rest < asked.size(); ++rest)
                m_queue.abandon(asked[rest]);
            m_stopped = true;
            return false;
        }
        for (std::size_t k = 0; k < read->places.size(); ++k)
            m_listing.sizes[read->places[k]] = read->sizes[k];
        m_queue.noteProgress(read->places.size()); // one large folder can be the whole walk
    }
    m_listing.sizesRead = true;
    return true;
}

bool FolderWalk::reopen(std::size_t depth, QString &reason)
{
    if (m_frames[depth].pin)
        return true;
    if (depth == 0)
        return false; // stopped while the top folder was read: nothing left to do
    std::size_t ancestor = depth;
    while (!m_frames[ancestor].pin)
        --ancestor;   // the top-level frame is always open
    for (std::size_t level = ancestor + 1; level <= depth; ++level) {
        const std::size_t parentLength = m_frames[level - 1].pathLength;
        const std::size_t start = parentLength + (m_path[parentLength - 1] == '/' ? 0 : 1);
        if (!reopenFrame(level, m_path.substr(start, m_frames[level].pathLength - start), reason))
            return false;
    }
    return true;
}

bool FolderWalk::reopenFrame(std::size_t depth, const std::string &name, QString &reason)
{
    auto request = std::make_unique<ReadRequest>();
    request->kind = ReadRequest::Kind::Open;
    request->parent = m_frames[depth - 1].pin;
    request->name = name;
    // A folder entered before: a mount point only if it was on a mount of its own.
    const bool here = request->parent->mount.trusted() && m_frames[depth].trusted;
    const std::unique_ptr<ReadRequest> read = m_queue.read(std::move(request), *this, here);
    if (!read)
        return false;
    Frame &frame = m_frames[depth];
    if (read->listing.openError != 0) {
        reason = cannotOpen(read->listing.openError);
        return false;
    }
    if (frame.device != read->listing.device || frame.inode != read->listing.inode) {
        // Reopened by name: it must still be the folder that was listed.
        reason = QStringLiteral("cannot open it: a folder above it was moved or replaced during the search");
        return false;
    }
    frame.pin = std::make_shared<const PinnedFolder>(
        PinnedFolder{std::move(read->listing.descriptor), m_frames[depth - 1].pin->mount});
    ++m_openCount;
    if (depth < m_lowestOpen)
        m_lowestOpen = depth;
    limitDescriptors(depth);
    return true;
}

void FolderWalk::closeFrame(std::size_t depth)
{
    Frame &frame = m_frames[depth];
    m_queue.forgetParent(frame.serial);
    if (depth == 0 || !frame.pin)
        return;
    frame.pin.reset();
    --m_openCount;
}

void FolderWalk::limitDescriptors(std::size_t keepFrom)
{
    // The shallowest frames are needed last, so they give up their descriptor first.
    while (m_openCount > maxOpenFrames && m_lowestOpen < keepFrom) {
        closeFrame(m_lowestOpen);
        ++m_lowestOpen;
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
