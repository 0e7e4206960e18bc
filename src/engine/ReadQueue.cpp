#include "engine/ReadQueue.h"

#include "engine/MountCrossing.h"
#include "engine/ReadConcurrency.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A walk that waits for a read offers a yield this often.
constexpr std::chrono::milliseconds pacedWait{2};
// Folders planned ahead per read in flight, and at least: a lone reader
// going in inode order needs a few to choose from.
constexpr std::size_t windowPerReader = 8;
constexpr std::size_t leastWindow = 32;
// Read-ahead results that left the plan are kept, at most this many.
constexpr std::size_t keptOutsidePlan = 8;
// The workers give way to the walk's thread, which answers the user.
constexpr int workerNiceness = 5;

struct KeyHash
{
    std::size_t operator()(const FolderKey &key) const { return std::hash<std::uint64_t>()(key.parent * 1000003u ^ key.offset); }
};

std::mutex s_liveMutex;
std::condition_variable s_liveEnded;
int s_live = 0; // workers of all queues
std::function<void(bool)> s_workerHook;

int processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) != 0 ? 2 : CPU_COUNT(&set);
}

int firstGuess(const MountInfo &mount)
{
    if (!mount.trusted())
        return ReadConcurrency::most; // round trips: many in flight are answered together
    return mount.rotational ? 1 : processors();
}

void giveWayToTheWalk()
{
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, self, std::min(nice + workerNiceness, 19));
}

/// Opens the folder a request names; -1 with errno when it cannot.
int openFor(ReadRequest &request, bool sameFileSystem)
{
    FolderListing &listing = request.listing;
    const PinnedFolder *parent = request.parent.get();
    if (!parent)
        return ::open(request.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (request.name.empty())
        return ::openat(parent->descriptor.get(), ".", FolderFlags);
    bool crossed = false;
    const int descriptor = openSubfolder(parent->descriptor.get(), request.name.c_str(), crossed);
    listing.mount = parent->mount;
    if (descriptor >= 0 && crossed) {
        listing.mount = mountOf(descriptor);
        listing.notEntered = listing.mount.kind == MountInfo::Kind::Kernel
                             || (sameFileSystem && listing.mount.device != parent->mount.device);
    }
    return descriptor;
}

/// The file-system calls of one request; no lock held.
void carryOut(ReadRequest &request, bool sameFileSystem, ReadPace *pace)
{
    const ReadLimits limits{&request.cancel, request.maxBytes, pace};
    if (request.kind == ReadRequest::Kind::Sizes) {
        std::vector<const char *> names;
        listNames(request.names, names);
        std::vector<std::uint32_t> order(names.size());
        for (std::uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        if (!querySizes(request.parent->descriptor.get(), names, order, request.sizes, limits))
            request.listing.cutShort = true;
        return;
    }
    FolderListing &listing = request.listing;
    UniqueFd descriptor(openFor(request, sameFileSystem));
    if (!descriptor.valid()) {
        listing.openError = errno;
        return;
    }
    if (listing.notEntered)
        return;
    struct stat status {};
    if (::fstat(descriptor.get(), &status) == 0) {
        listing.device = status.st_dev;
        listing.inode = status.st_ino;
    }
    if (request.kind == ReadRequest::Kind::Open || !request.parent) {
        listing.mount = mountOf(descriptor.get());
        listing.descriptor = std::move(descriptor);
        return;
    }
    if (request.name.empty())
        listing.mount = request.parent->mount;
    bool complete = listFolder(descriptor.get(), listing, limits);
    if (complete && request.sizesWanted
        && (request.sizesInline || listing.fileInodes.size() <= ReadQueue::sizesPerRequest)) {
        std::vector<const char *> names;
        listNames(listing.files, names);
        complete = querySizes(descriptor.get(), names, inodeOrder(listing.fileInodes), listing.sizes, limits);
        listing.sizesRead = complete;
    }
    listing.cutShort = !complete;
    // With nothing left to read through it, a folder gives its descriptor back
    // at once: read ahead, it would hold one of the few the queue may hold.
    const bool spent = listing.subfolders.empty() && (listing.sizesRead || listing.files.empty());
    if (complete && (!spent || request.name.empty()))
        request.folder = std::make_shared<const PinnedFolder>(PinnedFolder{std::move(descriptor), listing.mount});
}

} // namespace

struct ReadQueue::Shared : std::enable_shared_from_this<ReadQueue::Shared>
{
    std::mutex mutex;
    std::condition_variable work;   ///< idle workers sleep here
    std::condition_variable done;   ///< the walk sleeps here
    std::list<std::unique_ptr<ReadRequest>> requests;
    std::unordered_map<FolderKey, ReadRequest *, KeyHash> byKey;
    std::vector<ReadRequest *> plan;   ///< the read-ahead in the walk's order
    std::vector<PlannedFolder> roots;  ///< what the plan grows from
    std::size_t firstRoot = 0;
    std::size_t rootCount = 0;
    bool sizesWanted = true;
    ReadConcurrency concurrency;
    const bool sameFileSystem;
    std::uint64_t generation = 0;
    std::uint64_t serials = 0;
    int running = 0;
    std::size_t ended = 0;   ///< reads ended since the walk last noted its progress
    int workers = 0;
    int idle = 0;
    bool closed = false;
    ino_t lastInode = 0;

    Shared(const MountInfo &start, bool sameFs) : concurrency(firstGuess(start)), sameFileSystem(sameFs) {}

    std::size_t window() const
    {
        return std::max(leastWindow, windowPerReader * std::size_t(concurrency.limit() + 1));
    }

    ReadRequest *add(std::unique_ptr<ReadRequest> request)
    {
        request->generation = generation;
        if (request->kind == ReadRequest::Kind::List && request->serial == 0)
            request->serial = ++serials;
        ReadRequest *added = request.get();
        requests.push_back(std::move(request));
        if (added->kind == ReadRequest::Kind::List)
            byKey[added->key] = added;
        return added;
    }

    void erase(ReadRequest *request)
    {
        const auto found = byKey.find(request->key);
        if (found != byKey.end() && found->second == request)
            byKey.erase(found);
        std::erase(plan, request);
        requests.remove_if([&](const std::unique_ptr<ReadRequest> &held) { return held.get() == request; });
    }

    std::unique_ptr<ReadRequest> release(ReadRequest *request)
    {
        std::unique_ptr<ReadRequest> taken;
        const auto found = std::find_if(requests.begin(), requests.end(),
                                        [&](const std::unique_ptr<ReadRequest> &held) { return held.get() == request; });
        taken = std::move(*found);
        requests.erase(found);
        erase(request); // its key and place in the plan
        return taken;
    }

    /// Drops a request nobody will take: at once, or as its reading ends.
    void drop(ReadRequest *request)
    {
        if (request->state == ReadRequest::State::Running) {
            request->abandoned = true;
            request->cancel.store(true, std::memory_order_relaxed);
            const auto found = byKey.find(request->key);
            if (found != byKey.end() && found->second == request)
                byKey.erase(found);
            std::erase(plan, request);
        } else {
            erase(request);
        }
    }

    bool roomForReadAhead() const
    {
        std::size_t bytes = 0;
        std::size_t descriptors = 0;
        for (const std::unique_ptr<ReadRequest> &request : requests) {
            if (!request->readAhead || request->awaited)
                continue;
            if (request->state == ReadRequest::State::Done)
                bytes += request->listing.bytes();
            if (request->state == ReadRequest::State::Running || request->folder)
                ++descriptors;
        }
        return bytes < heldBytesAtMost && descriptors < heldDescriptorsAtMost;
    }

    /// The next request to start: one the walk asked for itself, then the
    /// plan: in the walk's order, what it waits for first; or, by a lone
    /// reader, in inode order, which on a disk with one head saves seeks.
    ReadRequest *next()
    {
        const int limit = concurrency.limit();
        if (running >= limit)
            return nullptr;
        for (const std::unique_ptr<ReadRequest> &request : requests)
            if (request->state == ReadRequest::State::Pending && !request->planned)
                return request.get();
        const bool room = roomForReadAhead();
        ReadRequest *first = nullptr;
        ReadRequest *nearest = nullptr;
        // Unsigned: an inode below the last one counts as beyond every inode above it.
        const auto distance = [&](const ReadRequest *request) { return request->inode - lastInode; };
        for (ReadRequest *request : plan) {
            if (request->state != ReadRequest::State::Pending || !(room || request->awaited))
                continue;
            if (request->awaited && limit > 1)
                return request;
            first = first ? first : request;
            if (!nearest || distance(request) < distance(nearest))
                nearest = request;
        }
        return limit > 1 ? first : nearest;
    }

    void start(ReadRequest &request)
    {
        request.state = ReadRequest::State::Running;
        request.maxBytes = request.readAhead && !request.awaited ? ReadQueue::listingBytesAtMost : SIZE_MAX;
        // Split into requests of their own, a large folder's sizes are queried by several readers.
        // (A folder the walk waits for shares its sizes; one read ahead is bounded in size anyway.)
        request.sizesInline = request.readAhead && !request.awaited;
        lastInode = request.inode;
        ++running;
    }

    void finish(ReadRequest &request)
    {
        request.state = ReadRequest::State::Done;
        --running;
        ++ended;
        if (request.abandoned || request.generation != generation) {
            erase(&request); // closes what it read
        } else if (request.planned && request.folder && !request.listing.subfolders.empty()) {
            rebuild(); // its sub-folders join the plan
        }
        done.notify_all();
        startWork();
    }

    /// Wakes or starts workers for what can start now.
    void startWork()
    {
        for (int wanted = std::min(pendingCount(), concurrency.limit() - running); wanted > 0; --wanted) {
            if (idle > 0) {
                work.notify_one();
                continue;
            }
            if (workers >= concurrency.limit() || !spawn())
                return;
        }
    }

    int pendingCount() const
    {
        int count = 0;
        for (const std::unique_ptr<ReadRequest> &request : requests)
            count += request->state == ReadRequest::State::Pending;
        return count;
    }

    bool spawn();
    void rebuild();
    void place(const FolderKey &key, const FolderPin &parent, std::string_view name, ino_t inode);
};

namespace {

void workerLoop(const std::shared_ptr<ReadQueue::Shared> &shared);

} // namespace

bool ReadQueue::Shared::spawn()
{
    try {
        std::thread([self = shared_from_this()] { workerLoop(self); }).detach();
    } catch (const std::system_error &) {
        return false; // the readers so far, and the walk, read everything
    }
    ++workers;
    const std::lock_guard lock(s_liveMutex);
    ++s_live;
    return true;
}

void ReadQueue::Shared::rebuild()
{
    for (ReadRequest *request : plan)
        request->planned = false;
    plan.clear();
    for (std::size_t i = firstRoot; i < rootCount; ++i)
        place(roots[i].key, roots[i].parent, roots[i].name, roots[i].inode);
    // Read ahead and left out: not started, dropped; read, a few kept for later.
    std::size_t kept = 0;
    std::vector<ReadRequest *> left;
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        ReadRequest *request = it->get();
        if (!request->readAhead || request->awaited || request->planned
            || request->state == ReadRequest::State::Running)
            continue;
        if (request->state == ReadRequest::State::Done && kept++ < keptOutsidePlan)
            continue;
        left.push_back(request);
    }
    for (ReadRequest *request : left)
        erase(request);
    startWork();
}

void ReadQueue::Shared::place(const FolderKey &key, const FolderPin &parent, std::string_view name, ino_t inode)
{
    if (plan.size() >= window())
        return;
    const auto found = byKey.find(key);
    ReadRequest *request = found == byKey.end() ? nullptr : found->second;
    if (!request) {
        auto asked = std::make_unique<ReadRequest>();
        asked->key = key;
        asked->parent = parent;
        asked->name.assign(name);
        asked->inode = inode;
        asked->readAhead = true;
        asked->sizesWanted = sizesWanted;
        request = add(std::move(asked));
    }
    request->planned = true;
    plan.push_back(request);
    if (request->state != ReadRequest::State::Done || !request->folder)
        return;
    // Its sub-folders come right after it, in its own order.
    const FolderListing &listing = request->listing;
    std::size_t index = 0;
    for (std::size_t at = 0; at < listing.subfolders.size() && plan.size() < window(); ++index) {
        const std::size_t length = std::strlen(listing.subfolders.c_str() + at);
        place({request->serial, at}, request->folder, std::string_view(listing.subfolders.c_str() + at, length),
              listing.subfolderInodes[index]);
        at += length + 1;
    }
}

namespace {

void workerLoop(const std::shared_ptr<ReadQueue::Shared> &shared)
{
    giveWayToTheWalk();
    {
        std::unique_lock lock(shared->mutex);
        while (!shared->closed) {
            ReadRequest *request = shared->next();
            if (!request) {
                ++shared->idle;
                shared->work.wait(lock);
                --shared->idle;
                continue;
            }
            shared->start(*request);
            lock.unlock();
            if (s_workerHook)
                s_workerHook(false);
            carryOut(*request, shared->sameFileSystem, nullptr);
            if (s_workerHook)
                s_workerHook(true);
            lock.lock();
            shared->finish(*request);
        }
        --shared->workers;
    }
    const std::lock_guard lock(s_liveMutex);
    --s_live;
    s_liveEnded.notify_all();
}

} // namespace

ReadQueue::ReadQueue(const MountInfo &start, bool sameFileSystem)
    : m_shared(std::make_shared<Shared>(start, sameFileSystem))
{
}

ReadQueue::~ReadQueue()
{
    std::list<std::unique_ptr<ReadRequest>> closed;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->closed = true;
        ++m_shared->generation; // whatever is being read is closed as it ends
        m_shared->roots.clear();
        m_shared->plan.clear();
        m_shared->byKey.clear();
        for (auto it = m_shared->requests.begin(); it != m_shared->requests.end();) {
            if ((*it)->state == ReadRequest::State::Running) {
                (*it)->cancel.store(true, std::memory_order_relaxed);
                ++it;
            } else {
                closed.push_back(std::move(*it));
                it = m_shared->requests.erase(it);
            }
        }
    }
    m_shared->work.notify_all();
}

std::uint64_t ReadQueue::newSerial()
{
    const std::lock_guard lock(m_shared->mutex);
    return ++m_shared->serials;
}

ReadRequest *ReadQueue::ask(std::unique_ptr<ReadRequest> request)
{
    const std::lock_guard lock(m_shared->mutex);
    ReadRequest *asked = m_shared->add(std::move(request));
    m_shared->startWork();
    return asked;
}

ReadRequest *ReadQueue::claim(const FolderKey &key)
{
    const std::lock_guard lock(m_shared->mutex);
    Shared &shared = *m_shared;
    // The walk enters its folders in the plan's order: this is the first root.
    if (shared.firstRoot < shared.rootCount && shared.roots[shared.firstRoot].key == key)
        shared.roots[shared.firstRoot++] = {};
    const auto found = shared.byKey.find(key);
    if (found == shared.byKey.end())
        return nullptr;
    found->second->awaited = true; // from now on the walk's: no plan drops it
    return found->second;
}

std::unique_ptr<ReadRequest> ReadQueue::await(ReadRequest *request, ReadPace &pace, bool mayRunHere)
{
    Shared &shared = *m_shared;
    std::unique_lock lock(shared.mutex);
    request->awaited = true;
    shared.startWork();
    auto nextPace = std::chrono::steady_clock::now() + pacedWait;
    while (request->state != ReadRequest::State::Done) {
        if (request->state == ReadRequest::State::Pending && mayRunHere
            && shared.running < shared.concurrency.limit()) {
            shared.start(*request);
            lock.unlock();
            carryOut(*request, shared.sameFileSystem, &pace);
            lock.lock();
            request->state = ReadRequest::State::Done;
            --shared.running;
            ++shared.ended;
            shared.startWork();
            break;
        }
        shared.done.wait_until(lock, nextPace);
        if (request->state == ReadRequest::State::Done || std::chrono::steady_clock::now() < nextPace)
            continue;
        lock.unlock();
        pace.keepGoing();
        lock.lock();
        nextPace = std::chrono::steady_clock::now() + pacedWait;
        if (pace.stopped()) {
            shared.drop(request);
            return nullptr;
        }
    }
    return shared.release(request);
}

std::unique_ptr<ReadRequest> ReadQueue::read(std::unique_ptr<ReadRequest> request, ReadPace &pace, bool mayRunHere)
{
    {
        std::unique_lock lock(m_shared->mutex);
        Shared &shared = *m_shared;
        if (mayRunHere && shared.running < shared.concurrency.limit()) {
            // Carried out here, never queued: no worker is woken for it.
            request->awaited = true;
            shared.start(*request);
            lock.unlock();
            carryOut(*request, shared.sameFileSystem, &pace);
            lock.lock();
            request->state = ReadRequest::State::Done;
            --shared.running;
            ++shared.ended;
            shared.startWork();
            return request;
        }
    }
    return await(ask(std::move(request)), pace, false);
}

void ReadQueue::abandon(ReadRequest *request)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->drop(request);
}

void ReadQueue::plan(const std::vector<PlannedFolder> &roots, std::size_t count, bool sizesWanted)
{
    const std::lock_guard lock(m_shared->mutex);
    Shared &shared = *m_shared;
    if (shared.roots.size() < count)
        shared.roots.resize(count);
    std::copy(roots.begin(), roots.begin() + std::ptrdiff_t(count), shared.roots.begin());
    shared.firstRoot = 0;
    shared.rootCount = count;
    shared.sizesWanted = sizesWanted;
    shared.rebuild();
}

void ReadQueue::discard()
{
    const std::lock_guard lock(m_shared->mutex);
    Shared &shared = *m_shared;
    ++shared.generation;
    for (auto it = shared.requests.begin(); it != shared.requests.end();) {
        ReadRequest *request = (it++)->get();
        if (request->readAhead && !request->awaited)
            shared.drop(request);
    }
    shared.rebuild();
}

void ReadQueue::forgetParent(std::uint64_t parent)
{
    const std::lock_guard lock(m_shared->mutex);
    Shared &shared = *m_shared;
    for (std::size_t i = shared.firstRoot; i < shared.rootCount; ++i)
        if (shared.roots[i].key.parent == parent)
            shared.roots[i].parent.reset(); // unpinned: left out of the next plan
    const auto gone = std::remove_if(shared.roots.begin() + std::ptrdiff_t(shared.firstRoot),
                                     shared.roots.begin() + std::ptrdiff_t(shared.rootCount),
                                     [](const PlannedFolder &root) { return !root.parent; });
    shared.rootCount = std::size_t(gone - shared.roots.begin());
    for (auto it = shared.requests.begin(); it != shared.requests.end();) {
        ReadRequest *request = (it++)->get();
        if (request->readAhead && !request->awaited && request->key.parent == parent)
            shared.drop(request);
    }
}

void ReadQueue::noteProgress(std::size_t entries)
{
    const std::lock_guard lock(m_shared->mutex);
    const bool changed = m_shared->concurrency.note(entries, std::exchange(m_shared->ended, 0));
    if (changed)
        m_shared->startWork();
}

std::size_t ReadQueue::window() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->window();
}

int ReadQueue::limit() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->concurrency.limit();
}

void ReadQueue::awaitAllWorkersEnded()
{
    std::unique_lock lock(s_liveMutex);
    s_liveEnded.wait(lock, [] { return s_live == 0; });
}

void ReadQueue::setWorkerHook(std::function<void(bool finished)> hook)
{
    awaitAllWorkersEnded(); // the workers of queues gone may not have left yet
    s_workerHook = std::move(hook);
}
