#include "engine/FolderListing.h"

#include "engine/SharedSizes.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileSize queryFileSize(int directory, const char *name)
{
    // fstatat measured a little cheaper than statx asking for the size alone.
    struct stat status {};
    FileSize size;
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
        size.error = errno;
        return size;
    }
    size.regular = S_ISREG(status.st_mode);
    size.bytes = static_cast<std::uint64_t>(status.st_size);
    return size;
}

void listNames(const std::string &names, std::vector<const char *> &pointers)
{
    pointers.clear();
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1)
        pointers.push_back(names.c_str() + at);
}

void FolderListing::reset()
{
    descriptor = -1;
    openError = 0;
    listError = 0;
    files.clear();
    subfolders.clear();
    sizes.clear();
    sizesRead = false;
    serial = 0;
}

void FolderListing::closeDescriptor()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

FolderReader::FolderReader()
    : m_share(std::make_unique<SharedSizes>())
{
}

FolderReader::~FolderReader() = default;

void FolderReader::read(int parent, const char *name, bool withSizes, FolderListing &listing)
{
    listing.reset();
    const int descriptor = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        listing.openError = errno;
        return;
    }
    readOpen(descriptor, false, withSizes, listing);
}

void FolderReader::readOpen(int descriptor, bool rewind, bool withSizes, FolderListing &listing)
{
    listing.reset();
    listing.descriptor = descriptor;
    m_reader.start(descriptor, rewind);
    DirectoryEntry entry;
    while (m_reader.next(entry)) {
        if (entry.type == DT_REG)
            listing.files.append(entry.name).push_back('\0');
        else if (entry.type == DT_DIR)
            listing.subfolders.append(entry.name).push_back('\0');
        else if (entry.type == DT_UNKNOWN)
            classifyUnknown(listing, entry.name.data());
    }
    listing.listError = m_reader.error();
    if (!withSizes)
        return;
    listNames(listing.files, m_names);
    if (m_names.size() >= SharedSizes::shareFrom) {
        m_share->query(descriptor, m_names, listing.sizes);
    } else {
        listing.sizes.resize(m_names.size());
        for (std::size_t i = 0; i < m_names.size(); ++i)
            listing.sizes[i] = queryFileSize(descriptor, m_names[i]);
    }
    listing.sizesRead = true;
}

void FolderReader::classifyUnknown(FolderListing &listing, const char *name)
{
    // Only where the file system leaves the type open does the listing cost a type query.
    struct stat status {};
    if (::fstatat(listing.descriptor, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISREG(status.st_mode))
        listing.files.append(name).push_back('\0');
    else if (S_ISDIR(status.st_mode))
        listing.subfolders.append(name).push_back('\0');
}
