#include "window/FolderBrowser.h"

#include "base/SystemError.h"
#include "engine/DirectoryReader.h"
#include "engine/FolderPath.h"
#include "results/ShownPath.h"
#include "window/WorkerCall.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
std::string_view viewOf(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The sub-folders to list, by name and sorted as they read; hidden ones are
// left out as file dialogs do, and can still be typed.
QByteArrayList subFolders(int descriptor, int *error)
{
    QByteArrayList names;
    DirectoryReader reader;
    reader.start(descriptor);
    DirectoryEntry entry;
    while (reader.next(entry)) {
        struct stat status;
        const bool maybe = entry.type == DT_LNK || entry.type == DT_UNKNOWN; // a link to a folder is listed too
        const bool folder = entry.type == DT_DIR
                            || (maybe && ::fstatat(descriptor, entry.name.data(), &status, 0) == 0
                                && S_ISDIR(status.st_mode));
        if (folder && !entry.name.starts_with('.'))
            names.append(QByteArray(entry.name.data(), qsizetype(entry.name.size())));
    }
    *error = reader.error();
    std::sort(names.begin(), names.end(), [](const QByteArray &a, const QByteArray &b) {
        const int order = QFile::decodeName(a).compare(QFile::decodeName(b), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}
} // namespace

FolderBrowser::FolderBrowser(const QString &prompt, const QByteArray &start, Refusal refuse, QWidget *parent)
    : QDialog(parent), m_path(new QLineEdit(this)), m_folders(new QListWidget(this)), m_note(new QLabel(this)),
      m_refuse(std::move(refuse))
{
    setWindowTitle(prompt);
    auto *label = new QLabel(prompt, this);
    label->setBuddy(m_path);
    m_path->setAccessibleName(QStringLiteral("Folder path"));
    m_folders->setAccessibleName(QStringLiteral("Folders in this folder"));
    m_note->setWordWrap(true);
    m_note->hide();
    auto *up = new QPushButton(QStringLiteral("&Up"), this);
    up->setAccessibleName(QStringLiteral("Up to the parent folder"));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *choose = buttons->addButton(QStringLiteral("&Choose"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    choose->setAccessibleName(QStringLiteral("Choose this folder"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    choose->setDefault(true);

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(up);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(pathRow);
    layout->addWidget(m_folders, 1);
    layout->addWidget(m_note);
    layout->addWidget(buttons);
    const QList<QWidget *> tabOrder{m_path, m_folders, up, choose, cancel};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
    resize(520, 420);

    connect(buttons, &QDialogButtonBox::accepted, this, &FolderBrowser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FolderBrowser::reject);
    connect(up, &QPushButton::clicked, this, &FolderBrowser::goUp);
    connect(m_folders, &QListWidget::itemActivated, this, &FolderBrowser::enter);
    connect(m_folders, &QListWidget::itemSelectionChanged, this, &FolderBrowser::showSelection);
    m_folders->installEventFilter(this);
    if (start.isEmpty())
        moveTo("/", false, "/");
    else
        moveTo(normalizeFolderPath(start), false, start, {}, true);
    m_path->setFocus();
    m_path->selectAll();
}

/// A folder opened and listed on a worker thread: `name` is looked up in
/// `at` (a copy of the listed folder's descriptor) or, without it, as a path.
/// A folder that only lets itself be gone through (search permission) opens
/// all the same, to be chosen; it lists nothing.
struct FolderBrowser::Opened
{
    UniqueFd at;
    QByteArray name;
    UniqueFd descriptor;
    int openError = 0;
    int listError = 0;
    QByteArrayList names;

    void run()
    {
        const int base = at.valid() ? at.get() : AT_FDCWD;
        int fd = ::openat(base, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        listError = fd < 0 ? errno : 0;
        if (fd < 0)
            fd = ::openat(base, name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        openError = fd < 0 ? errno : 0;
        descriptor.reset(fd);
        if (fd >= 0 && listError == 0)
            names = subFolders(fd, &listError);
    }
};

/// A typed path looked up on a worker thread: its exact bytes, looked up by
/// the text it reads as, when it names a folder; else why not.
struct FolderBrowser::Looked
{
    QString typed;
    std::optional<QByteArray> path;
    QString why;

    void run()
    {
        path = shownPathBytes(typed, ShownPathEnd::Existing, &why);
        struct stat status;
        if (path && ::stat(path->constData(), &status) != 0)
            why = systemReason(errno);
        else if (path && !S_ISDIR(status.st_mode))
            why = QStringLiteral("it is not a folder");
        else if (path)
            path = normalizeFolderPath(*path);
        if (!why.isEmpty())
            path.reset();
    }
};

// Runs `work` on a worker thread and `then` here once it is over, unless
// another request came first or the browser closed: then its answer is dropped.
void FolderBrowser::wait(std::function<void()> work, std::function<void()> then, const QString &what)
{
    if (m_pending)
        m_pending->deleteLater();
    auto *call = new WorkerCall(std::move(work), this);
    m_pending = call;
    m_note->setText(what);
    m_note->show();
    connect(call, &WorkerCall::done, this, [this, call, then = std::move(then)] {
        call->deleteLater();
        if (m_pending != call)
            return;
        m_pending = nullptr;
        m_note->hide();
        then();
        if (!m_pending) // unless `then` asked again
            emit settled();
    });
}

// Opens the folder `name`, in the listed folder or as a path, and lists it;
// `orRoot`: the root folder instead when it cannot be opened.
void FolderBrowser::moveTo(const QByteArray &path, bool inListed, const QByteArray &name,
                           const QByteArray &previous, bool orRoot)
{
    auto opened = std::make_shared<Opened>();
    opened->name = name;
    if (inListed)
        opened->at.reset(::fcntl(m_descriptor.get(), F_DUPFD_CLOEXEC, 0));
    if (inListed && !opened->at.valid())
        opened->name = path; // no descriptor to spare: by its path, then
    wait([opened] { opened->run(); },
         [this, opened, path, previous, orRoot] {
             if (opened->descriptor.valid()) {
                 m_descriptor = std::move(opened->descriptor);
                 m_folder = path;
                 list(opened->listError, opened->names, previous);
             } else if (orRoot) {
                 moveTo("/", false, "/");
             } else {
                 m_note->setText(QStringLiteral("\"%1\" cannot be opened: %2")
                                     .arg(QFile::decodeName(path), systemReason(opened->openError)));
                 m_note->show();
             }
         },
         QStringLiteral("Opening \"%1\"\u2026").arg(QFile::decodeName(path)));
}

void FolderBrowser::list(int error, const QByteArrayList &names, const QByteArray &previous)
{
    m_folders->clear();
    for (const QByteArray &name : names) {
        auto *item = new QListWidgetItem(QFile::decodeName(name), m_folders);
        item->setData(Qt::UserRole, name);
        if (name == previous) // where the user came from, to go on from there; not chosen
            m_folders->selectionModel()->setCurrentIndex(m_folders->indexFromItem(item), QItemSelectionModel::NoUpdate);
    }
    m_note->setText(error ? QStringLiteral("This folder cannot be listed: %1").arg(systemReason(error)) : QString());
    m_note->setVisible(error != 0);
    showSelection();
}

void FolderBrowser::enter(const QListWidgetItem *item)
{
    if (item) {
        const QByteArray name = item->data(Qt::UserRole).toByteArray();
        moveTo(joinPath(m_folder, viewOf(name)), true, name);
    }
}

void FolderBrowser::goUp()
{
    const QByteArray from = m_folder.mid(m_folder.lastIndexOf('/') + 1);
    const QByteArray parent = parentOf(m_folder);
    moveTo(parent, false, parent, from);
}

// What Choose takes unless another path is typed: the selected sub-folder,
// else the listed folder.
QByteArray FolderBrowser::selectedPath() const
{
    const QList<QListWidgetItem *> selected = m_folders->selectedItems();
    if (selected.isEmpty())
        return m_folder;
    return joinPath(m_folder, viewOf(selected.first()->data(Qt::UserRole).toByteArray()));
}

void FolderBrowser::showSelection()
{
    m_path->setText(QFile::decodeName(selectedPath()));
}

// Choose takes what the path line holds: the listed or selected folder as
// shown, or else a typed path, looked up on a worker thread; a name without a
// leading "/" is taken in the listed folder.
void FolderBrowser::accept()
{
    const QString text = m_path->text();
    const QByteArray shown = selectedPath();
    if (text == QFile::decodeName(shown))
        return choose(shown);
    if (text.isEmpty()) {
        refuse(text, QStringLiteral("no folder is named"));
        return;
    }
    auto looked = std::make_shared<Looked>();
    looked->typed = text.startsWith(QLatin1Char('/')) ? text : QFile::decodeName(joinPath(m_folder, {})) + text;
    wait([looked] { looked->run(); },
         [this, looked, text] {
             if (!looked->path)
                 refuse(text, looked->why);
             else
                 choose(*looked->path);
         },
         QStringLiteral("Looking for \"%1\"\u2026").arg(text));
}

void FolderBrowser::choose(const QByteArray &path)
{
    m_chosen = path;
    QDialog::accept();
}

void FolderBrowser::refuse(const QString &shown, const QString &why)
{
    m_refuse(this, shown, why);
    // Back to the path line to mend it; without a window manager nothing
    // hands the focus back once the message has gone.
    activateWindow();
    m_path->setFocus();
}

// In the list, Return enters the selected folder, and with none selected
// chooses the listed one, what the path line shows (never both, as the list's
// own handling and the dialog's would); Backspace goes up, as in file managers.
bool FolderBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_folders || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QList<QListWidgetItem *> selected = m_folders->selectedItems();
        if (selected.isEmpty())
            accept();
        else
            enter(selected.first());
        return true;
    }
    if (key == Qt::Key_Backspace) {
        goUp();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
