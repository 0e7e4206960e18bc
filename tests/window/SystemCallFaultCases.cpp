/*
 * Builds the file operations that a fault sweep runs, each one an Operation that prepare() sets up
 * in a fresh folder and check() judges afterwards. prepare() creates fixture files with a chosen
 * owner, mode, old times and sometimes an extended attribute, records a FileState snapshot, and
 * returns the operation's words, such as "move", a source and a destination; when setup fails it
 * fills problem and returns an empty list. check() receives the Ending (Succeeded, Failed or
 * Killed), compares the disk with the snapshot through differences() and litter(), and returns one
 * line per problem, so an empty list means the outcome is acceptable. names() lists the cases, and
 * make() builds one of them from its name.
 */
#include "SystemCallFaultCases.h"

#include "FileSnapshot.h"
#include "actions/TrashEntry.h"

#include <QDir>

#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace SystemCallFaultCases {
namespace {

using namespace FileSnapshot;

// Fixtures get this id as both owner and group, so a replacement file that does not restore
// ownership differs from the snapshot.
constexpr uid_t Nobody = 65534;
// Stored under AttributeName on fixtures that carry an attribute, so that a copy which drops
// attributes shows a difference.
const QByteArray AttributeValue = QByteArrayLiteral("fault sweep");
// Old, distinct times, so that a copy that does not keep them shows it.
constexpr struct timespec OldAccess = {1000000000, 123456789};
constexpr struct timespec OldModification = {1100000000, 987654321};

// Puts a heading before its details, so ("the source changed", {"a", "b"}) gives "the source
// changed: a, b".
QString joined(const QString &what, const QStringList &parts)
{
    return what + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

/// Gives a file the owner, mode, times and attribute of the fixtures; false
/// when the file system refuses one of them.
bool dress(const QByteArray &path, uid_t owner, mode_t mode, bool attribute)
{
    // utimensat takes the access time first and the modification time second, so the order of this
    // array matters.
    const struct timespec times[2] = {OldAccess, OldModification};
    const char *file = path.constData();
    // The attribute is set only when asked for, and a refusal returns before ownership, mode or
    // times are touched.
    if (attribute
        && ::setxattr(file, AttributeName, AttributeValue.constData(), size_t(AttributeValue.size()), 0) != 0)
        return false;
    // The chain stops at the first refused call, which leaves that call's errno for systemProblem
    // to report.
    return ::chown(file, owner, owner) == 0 && ::chmod(file, mode) == 0
        && ::utimensat(AT_FDCWD, file, times, 0) == 0;
}

/// A new file with each piece of bytes at its offset (a gap is a hole); false on any failure.
bool makeFile(const QByteArray &path, std::initializer_list<std::pair<off_t, QByteArray>> pieces)
{
    // O_EXCL makes the call fail if the path already exists, so every fixture is a new file; its
    // mode is 0600 until dress changes it.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    for (const auto &[offset, bytes] : pieces)
        written = written && ::pwrite(fd, bytes.constData(), size_t(bytes.size()), offset) == bytes.size();
    // close runs whenever open succeeded, even after a failed write, because it is tested before
    // written.
    return fd >= 0 && ::close(fd) == 0 && written;
}

// Seeded, so the same size and seed always give the same bytes, which keeps runs repeatable and
// keeps fixtures with different seeds distinct.
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.generate());
    return bytes;
}

// Reads errno, so it must be called right after the failing call, giving for example "cannot make
// the folders: " followed by the system's text.
QString systemProblem(const char *what)
{
    return QStringLiteral("cannot %1: %2")
        .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

/// A file owned by another user, with a hole between two runs of data and
/// an attribute, moved from the temporary folder onto another file system.
class Move final : public Operation
{
public:
    QStringList prepare(const QByteArray &dir, const QByteArray &otherFileSystem, QString &problem) override
    {
        // The source lives in the sweep's folder and the destination on the other file system, so
        // the move cannot be a single rename and has to copy the data.
        m_from = dir + "/from";
        m_to = otherFileSystem + "/to";
        if (::mkdir(m_from.constData(), 0755) != 0 || ::mkdir(m_to.constData(), 0755) != 0)
            return problem = systemProblem("make the folders"), QStringList();
        // Older kernels' tmpfs takes no user attributes; the move then rightly leaves them.
        m_attribute = ::setxattr(m_to.constData(), AttributeName, "probe", 5, 0) == 0
                      && ::removexattr(m_to.constData(), AttributeName) == 0;
        const QByteArray source = m_from + "/file.bin";
        // 70000 bytes at the start and 5000 more at offset 1200000, with the range between them
        // never written.
        if (!makeFile(source, {{0, noise(70000, 1)}, {1200000, noise(5000, 2)}})
            || !dress(source, Nobody, 0640, m_attribute))
            return problem = systemProblem("make the file to move"), QStringList();
        m_original = stateOf(source);
        return {QStringLiteral("move"), QString::fromLocal8Bit(source), QString::fromLocal8Bit(m_to)};
    }

    QStringList check(Ending ending) const override
    {
        const FileState source = stateOf(m_from + "/file.bin");
        const FileState copy = stateOf(m_to + "/file.bin");
        const QStringList name{QStringLiteral("file.bin")};
        // litter() is asked about both folders, with file.bin as the only name expected in each.
        QStringList problems = litter(m_from, name, false) + litter(m_to, name, false);
        // The source may have been read, which moves its access time.
        const QStringList sourceChanges = differences(m_original, source, SameNode | SameModified);
        // Unlike the source, the copy is compared without SameNode, since it is a new file on
        // another file system, but it must keep the fixture's old modification and access times.
        const QStringList copyChanges = differences(m_original, copy, SameModified | SameAccessed);
        if (source.exists && !sourceChanges.isEmpty())
            problems << joined(QStringLiteral("the source changed"), sourceChanges);
        if (copy.exists && !copyChanges.isEmpty())
            problems << joined(QStringLiteral("the file at the destination is not the source's twin"),
                               copyChanges);
        // Succeeded must leave the file only at the destination and Failed must leave it only at
        // the source; for Killed any state passes in which at least one of the two exists.
        if (ending == Ending::Succeeded && source.exists)
            problems << QStringLiteral("success reported, but the source is still there");
        if (ending == Ending::Succeeded && !copy.exists)
            problems << QStringLiteral("success reported, but nothing is at the destination");
        if (ending == Ending::Failed && copy.exists)
            problems << QStringLiteral("failure reported, but a copy is left at the destination");
        if (ending == Ending::Failed && !source.exists)
            problems << QStringLiteral("failure reported, but the source is gone");
        if (!source.exists && !copy.exists)
            problems << QStringLiteral("the file is gone from both folders");
        return problems;
    }

    bool needsOtherFileSystem() const override { return true; }

private:
    QByteArray m_from;
    QByteArray m_to;
    FileState m_original;
    bool m_attribute = false;
};

/// A one-link file owned by another user, replaced by a save. `Attribute`:
/// the file has an attribute, and only the calls that carry attributes are
/// failed. `ThroughLink`: the save names a symbolic link to the file, and
/// only the calls that look at names are failed: the link must stay a link.
class Save final : public Operation
{
public:
    // Plain sweeps every system call; the other two kinds narrow the sweep through sweeps().
    enum Kind { Plain, Attribute, ThroughLink };
    explicit Save(Kind kind) : m_kind(kind) {}

    QStringList prepare(const QByteArray &dir, const QByteArray &, QString &problem) override
    {
        m_dir = dir;
        const QByteArray path = dir + "/notes.txt";
        const QByteArray old = QByteArray("an earlier line of notes\n").repeated(160);
        // Only the Attribute kind gives the fixture an attribute, and only ThroughLink makes
        // link.txt, a relative symbolic link beside the file.
        if (!makeFile(path, {{0, old}}) || !dress(path, Nobody, 0640, m_kind == Attribute)
            || (m_kind == ThroughLink && ::symlink("notes.txt", (dir + "/link.txt").constData()) != 0))
            return problem = systemProblem("make the file to save over"), QStringList();
        m_old = stateOf(path);
        const QByteArray content = QByteArray("the new content, longer than before\n").repeated(170);
        // The expected new state is the old snapshot with only its hash and size replaced by those
        // of the new content.
        m_new = m_old;
        m_new.sha256 = hashOf(content);
        m_new.size = content.size();
        // ThroughLink hands the save the link's name, so the save has to follow the link to reach
        // notes.txt.
        const QByteArray named = m_kind == ThroughLink ? dir + "/link.txt" : path;
        return {QStringLiteral("save"), QString::fromLocal8Bit(named), QString::fromLatin1(content)};
    }

    QStringList check(Ending ending) const override
    {
        const FileState now = stateOf(m_dir + "/notes.txt");
        QStringList names{QStringLiteral("notes.txt")};
        if (m_kind == ThroughLink)
            names << QStringLiteral("link.txt");
        // litter() is told whether the run was killed, and link.txt is an expected name for the
        // ThroughLink kind.
        QStringList problems = litter(m_dir, names, ending == Ending::Killed);
        const QStringList fromNew = differences(m_new, now, OneLink);
        const QStringList fromOld = differences(m_old, now, SameNode | SameModified | OneLink);
        if (ending == Ending::Succeeded && !fromNew.isEmpty())
            problems << joined(QStringLiteral("success reported, but the file is not the new one"), fromNew);
        // Without success, a file that matches either the whole new state or the whole old one
        // passes; only a state matching neither is reported.
        if (ending != Ending::Succeeded && !fromNew.isEmpty() && !fromOld.isEmpty())
            problems << joined(
                QStringLiteral("neither the earlier file nor the new one is whole; against the earlier"),
                fromOld);
        // The buffer starts zeroed and readlink fills at most 63 bytes, and since readlink adds no
        // terminator, this keeps the text terminated for qstrcmp.
        char target[64] = {};
        if (m_kind == ThroughLink
            && (::readlink((m_dir + "/link.txt").constData(), target, sizeof target - 1) < 0
                || qstrcmp(target, "notes.txt") != 0))
            problems << QStringLiteral("link.txt is no longer the link to notes.txt");
        return problems;
    }

    // Selects the system calls this case lets the sweep fail, by substring, so "stat" also matches
    // names such as lstat or fstatat.
    bool sweeps(const QString &syscall) const override
    {
        if (m_kind == Attribute)
            return syscall.contains(QLatin1String("xattr"));
        if (m_kind == ThroughLink)
            return syscall.contains(QLatin1String("stat")) || syscall.contains(QLatin1String("readlink"));
        return true;
    }

private:
    Kind m_kind;
    QByteArray m_dir;
    FileState m_old;
    FileState m_new;
};

/// A file with a second name, which a save rewrites in place so that both
/// names keep holding it.
class LinkedSave final : public Operation
{
public:
    QStringList prepare(const QByteArray &dir, const QByteArray &, QString &problem) override
    {
        m_dir = dir;
        const QByteArray path = dir + "/doc.txt";
        if (!makeFile(path, {{0, QByteArray("old text of two names\n").repeated(400)}})
            || !dress(path, Nobody, 0640, false)
            || ::link(path.constData(), (dir + "/doc-link.txt").constData()) != 0)
            return problem = systemProblem("make the linked file"), QStringList();
        m_old = stateOf(path);
        const QByteArray content = QByteArray("new text\n").repeated(300);
        m_newHash = hashOf(content);
        m_newSize = content.size();
        return {QStringLiteral("save"), QString::fromLocal8Bit(path), QString::fromLatin1(content)};
    }

    QStringList check(Ending ending) const override
    {
        QStringList problems
            = litter(m_dir, {QStringLiteral("doc.txt"), QStringLiteral("doc-link.txt")}, false);
        for (const char *name : {"/doc.txt", "/doc-link.txt"}) {
            const FileState now = stateOf(m_dir + name);
            // Rewritten in place: a failure may leave it partly new, but it
            // stays the same node under both names.
            FileState expected = m_old;
            // On success the new hash and size are required; otherwise they are copied from the
            // current file, so partly new content is accepted and only the node and the other
            // recorded properties are compared.
            expected.sha256 = ending == Ending::Succeeded ? m_newHash : now.sha256;
            expected.size = ending == Ending::Succeeded ? m_newSize : now.size;
            QStringList changes = differences(expected, now, SameNode);
            // Each name must still show two links, since a new file put in place under one name
            // would leave each name with a single link.
            if (now.exists && now.links != 2)
                changes << QStringLiteral("%1 links instead of 2").arg(now.links);
            if (!changes.isEmpty())
                problems << joined(QString::fromLatin1(name + 1), changes);
        }
        return problems;
    }

private:
    QByteArray m_dir;
    FileState m_old;
    QByteArray m_newHash;
    qint64 m_newSize = 0;
};

// Other sections, comments, a blank line and a quoted value containing a semicolon surround the
// one key that changes, and check() requires all of them byte for byte.
const QByteArray SettingsBefore = QByteArrayLiteral("; kept by hand, do not reorder\n"
                                                    "[Elsewhere]\n"
                                                    "colour = dark blue\n"
                                                    "# another program's comment\n"
                                                    "path=\"/srv/a;b\"\n"
                                                    "\n"
                                                    "[Dunmarrow]\n"
                                                    "Text1=old\n"
                                                    "Check1=1\n"
                                                    "\n"
                                                    "[Third]\n"
                                                    "last=line\n");

/// A settings file with other sections and comments, where one key changes.
class Settings final : public Operation
{
public:
    QStringList prepare(const QByteArray &dir, const QByteArray &, QString &problem) override
    {
        m_dir = dir;
        const QByteArray path = dir + "/Trelvane.ini";
        if (!makeFile(path, {{0, SettingsBefore}}))
            return problem = systemProblem("make the settings file"), QStringList();
        return {QStringLiteral("settings"), QString::fromLocal8Bit(path), QStringLiteral("Text1"),
                QStringLiteral("fresh")};
    }

    QStringList check(Ending ending) const override
    {
        const QByteArray path = m_dir + "/Trelvane.ini";
        QStringList problems = litter(m_dir, {QStringLiteral("Trelvane.ini")}, ending == Ending::Killed);
        const QByteArray now = contentOf(path);
        QByteArray after = SettingsBefore;
        // The only accepted new content is the earlier file with that single line rewritten.
        after.replace("Text1=old", "Text1=fresh");
        if (ending == Ending::Succeeded && now != after)
            problems << QStringLiteral(
                            "success reported, but the file is not the earlier one with Text1 changed: %1")
                            .arg(firstDifference(after, now));
        // Without success, the file must be exactly the earlier one or exactly the new one.
        if (ending != Ending::Succeeded && now != after && now != SettingsBefore)
            problems << QStringLiteral("the file is neither the earlier one nor the new one: %1")
                            .arg(firstDifference(SettingsBefore, now));
        struct stat info;
        // The mask keeps the permission bits and drops the file type, so a save that resets the
        // file's 0600 mode is reported in octal.
        if (::stat(path.constData(), &info) == 0 && (info.st_mode & 07777) != 0600)
            problems << QStringLiteral("mode %1 instead of 600").arg(info.st_mode & 07777, 0, 8);
        return problems;
    }

private:
    static QString firstDifference(const QByteArray &expected, const QByteArray &actual)
    {
        const QList<QByteArray> want = expected.split('\n'), got = actual.split('\n');
        for (qsizetype i = 0; i < qMax(want.size(), got.size()); ++i) {
            const QByteArray a = want.value(i, "(no line)"), b = got.value(i, "(no line)");
            if (a != b)
                return QStringLiteral("line %1 is \"%2\" instead of \"%3\"")
                    .arg(i + 1)
                    .arg(QString::fromUtf8(b), QString::fromUtf8(a));
        }
        return QStringLiteral("same lines");
    }

    QByteArray m_dir;
};

// ---- The trash -------------------------------------------------------------

/// A file owned by another user, trashed by root: into the home trash (a
/// data folder beside it), or into the .Trash-UID folder at the top of a
/// mounted ext4 image. It is either whole at its place, or in files/ with
/// a complete info file that names its place; a kill between the info file
/// and the rename may leave an info file without its file.
class Trash final : public Operation
{
    /// The names in a trash folder's part; none when it was never made.
    static QStringList entriesIn(const QByteArray &folder)
    {
        // Hidden and System bring in dot files and broken links, and a folder that does not exist
        // gives an empty list.
        const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        return QDir(QString::fromLocal8Bit(folder)).entryList(all);
    }

public:
    explicit Trash(bool onImage) : m_onImage(onImage) {}

    QStringList prepare(const QByteArray &dir, const QByteArray &image, QString &problem) override
    {
        const QByteArray data = dir + "/data";
        // The file's place is in the sweep's folder for the home trash, or under the image path
        // when the trash is on the image.
        const QByteArray place = (m_onImage ? image : dir) + "/place";
        if (::mkdir(data.constData(), 0700) != 0 || ::mkdir(place.constData(), 0755) != 0)
            return problem = systemProblem("make the folders"), QStringList();
        m_folder = place;
        m_path = place + "/file.bin";
        if (!makeFile(m_path, {{0, noise(70000, 3)}}) || !dress(m_path, Nobody, 0640, false))
            return problem = systemProblem("make the file to trash"), QStringList();
        m_original = stateOf(m_path);
        m_trash = data + "/Trash";
        m_place = m_path;
        if (m_onImage) {
            // The image path's parent is the top folder, where the trash is named after the
            // effective user, and the Path= value is relative to it: with top /t, m_place is
            // "place/file.bin" when image is /t/place's parent... that is, the part of m_path
            // after "/t/".
            const QByteArray top = image.left(image.lastIndexOf('/'));
            m_trash = top + "/.Trash-" + QByteArray::number(::geteuid());
            m_place = m_path.mid(top.size() + 1);
            // Each run starts from an empty trash on the image.
            QDir(QString::fromLocal8Bit(m_trash)).removeRecursively();
        }
        // The data folder is passed along, and the home trash is expected at data/Trash.
        return {QStringLiteral("trash"), QString::fromLocal8Bit(m_path), QString::fromLocal8Bit(data)};
    }

    QStringList check(Ending ending) const override
    {
        QStringList problems = litter(m_folder, {QStringLiteral("file.bin")}, false);
        const QStringList files = entriesIn(m_trash + "/files");
        const QStringList infos = entriesIn(m_trash + "/info");
        const FileState place = stateOf(m_path);
        // Only when files/ holds exactly one entry is that entry's state read; with none or
        // several, a default FileState is used.
        const FileState trashed = files.size() == 1 ? stateOf(m_trash + "/files/" + files[0].toLocal8Bit())
                                                    : FileState();
        if (files.size() > 1)
            problems << joined(QStringLiteral("more than one file in the trash"), files);
        if (place.exists && trashed.exists)
            problems << QStringLiteral("the file is both at its place and in the trash");
        if (!place.exists && !trashed.exists)
            problems << QStringLiteral("the file is gone from its place and not in the trash");
        for (const FileState &state : {place, trashed}) {
            const QStringList changes = differences(m_original, state, SameNode | SameModified);
            if (state.exists && !changes.isEmpty())
                problems << joined(QStringLiteral("the file changed"), changes);
        }
        if (trashed.exists) {
            // The info file must be named after the trashed file with ".trashinfo" added, and its
            // text must name m_place.
            const QString info = files[0] + QStringLiteral(".trashinfo");
            const QByteArray text = contentOf(m_trash + "/info/" + info.toLocal8Bit());
            const QString wrong = TrashEntry::infoProblem(text, m_place);
            if (!wrong.isEmpty())
                problems << wrong;
            // With the file in the trash, the info folder must hold exactly its own info file and
            // nothing else.
            if (infos != QStringList{info})
                problems << joined(QStringLiteral("the info folder holds"), infos);
        } else if (!infos.isEmpty() && ending != Ending::Killed) {
            problems << joined(QStringLiteral("an info file is left without its file"), infos);
        }
        // Success requires the file in the trash, and failure requires it still at its place.
        if (ending == Ending::Succeeded && !trashed.exists)
            problems << QStringLiteral("success reported, but the file is not in the trash");
        if (ending == Ending::Failed && !place.exists)
            problems << QStringLiteral("failure reported, but the file left its place");
        return problems;
    }

    bool needsImage() const override { return m_onImage; }

private:
    bool m_onImage;
    QByteArray m_folder;
    QByteArray m_path;
    QByteArray m_trash;
    QByteArray m_place; ///< what Path= must say
    FileState m_original;
};

} // namespace

// The names here match the ones make() accepts.
QStringList names()
{
    return {QStringLiteral("move"), QStringLiteral("save"), QStringLiteral("linked save"),
            QStringLiteral("attribute save"), QStringLiteral("save through a link"), QStringLiteral("settings"),
            // The trash, into the home trash and into the top folder of a disk.
            QStringLiteral("trash home"), QStringLiteral("trash on an image")};
}

std::unique_ptr<Operation> make(const QString &name)
{
    if (name == QLatin1String("move"))
        return std::make_unique<Move>();
    if (name == QLatin1String("save"))
        return std::make_unique<Save>(Save::Plain);
    if (name == QLatin1String("attribute save"))
        return std::make_unique<Save>(Save::Attribute);
    if (name == QLatin1String("save through a link"))
        return std::make_unique<Save>(Save::ThroughLink);
    if (name == QLatin1String("trash home"))
        return std::make_unique<Trash>(false);
    if (name == QLatin1String("trash on an image"))
        return std::make_unique<Trash>(true);
    if (name == QLatin1String("linked save"))
        return std::make_unique<LinkedSave>();
    // Any name not matched above, including "settings", gives the Settings case.
    return std::make_unique<Settings>();
}

} // namespace SystemCallFaultCases
