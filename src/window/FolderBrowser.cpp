#include "window/FolderBrowser.h"

#include "base/SystemError.h"
#include "engine/FolderPath.h"
#include "results/ShownPath.h"
#include "window/FolderEntries.h"
#include "window/WorkerCall.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
// An entry's exact name is its item's Qt::UserRole; this one marks a file.
constexpr int fileRole = Qt::UserRole + 1;

std::string_view viewOf(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

FolderBrowser::FolderBrowser(const QString &prompt, const QByteArray &start, Refusal refuse, QWidget *parent,
                             Purpose purpose, const QStringList &filters)
    : QDialog(parent), m_path(new QLineEdit(this)), m_folders(new QListWidget(this)), m_note(new QLabel(this)),
      m_refuse(std::move(refuse)), m_purpose(purpose)
{
    const bool naming = purpose == Purpose::NameFile;
    setWindowTitle(prompt);
    auto *label = new QLabel(prompt, this);
    label->setBuddy(m_path);
    m_path->setAccessibleName(naming ? QStringLiteral("File path") : QStringLiteral("Folder path"));
    m_folders->setAccessibleName(naming ? QStringLiteral("Folders and files in this folder")
                                        : QStringLiteral("Folders in this folder"));
    m_note->setWordWrap(true);
    m_note->hide();
    auto *up = new QPushButton(QStringLiteral("&Up"), this);
    up->setAccessibleName(QStringLiteral("Up to the parent folder"));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *choose =
        buttons->addButton(naming ? QStringLiteral("&Save") : QStringLiteral("&Choose"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    choose->setAccessibleName(naming ? QStringLiteral("Save") : QStringLiteral("Choose this folder"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    choose->setDefault(true);

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(up);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(pathRow);
    layout->addWidget(m_folders, 1);
    QList<QWidget *> tabOrder{m_path, m_folders, up};
    if (naming && !filters.isEmpty()) {
        m_filter = new QComboBox(this);
        m_filter->addItems(filters);
        m_filter->setAccessibleName(QStringLiteral("Files listed"));
        layout->addWidget(m_filter);
        tabOrder.append(m_filter);
        connect(m_filter, &QComboBox::currentIndexChanged, this, [this] { list({}); });
    }
    layout->addWidget(m_note);
    layout->addWidget(buttons);
    tabOrder << choose << cancel;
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
    bool withFiles = false;
    int openError = 0;
    int listError = 0;
    QByteArrayList names;
    QByteArrayList files;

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
            listError = listFolderEntries(fd, &names, withFiles ? &files : nullptr);
    }
};

/// A typed path looked up on a worker thread: its exact bytes, looked up by
/// the text it reads as, when it names a folder or, naming a file, a file or
/// none in a folder that exists; else why not.
struct FolderBrowser::Looked
{
    QString typed;
    bool fileWanted = false;
    std::optional<QByteArray> path;
    bool folder = false;
    QString why;

    void run()
    {
        path = shownPathBytes(typed, fileWanted ? ShownPathEnd::MayBeNew : ShownPathEnd::Existing, &why);
        struct stat status;
        const int found = path ? ::stat(path->constData(), &status) : 0;
        const int error = found != 0 ? errno : 0;
        folder = path && found == 0 && S_ISDIR(status.st_mode);
        if (path && fileWanted && !folder && (error == 0 || error == ENOENT))
            why = inFolder(*path);
        else if (path && error != 0)
            why = systemReason(error);
        else if (path && !folder)
            why = QStringLiteral("it is not a folder");
        else if (path)
            path = normalizeFolderPath(*path);
        if (!why.isEmpty())
            path.reset();
    }

    // Why a file cannot be made in the folder `path` names, if it cannot.
    static QString inFolder(const QByteArray &path)
    {
        const QByteArray parent = parentOf(path);
        struct stat status;
        if (::stat(parent.constData(), &status) != 0)
            return QStringLiteral("the folder \"%1\" cannot be used: %2").arg(QFile::decodeName(parent), systemReason(errno));
        return S_ISDIR(status.st_mode) ? QString()
                                       : QStringLiteral("\"%1\" is not a folder").arg(QFile::decodeName(parent));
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
    opened->withFiles = m_purpose == Purpose::NameFile;
    if (inListed)
        opened->at.reset(::fcntl(m_descriptor.get(), F_DUPFD_CLOEXEC, 0));
    if (inListed && !opened->at.valid())
        opened->name = path; // no descriptor to spare: by its path, then
    wait([opened] { opened->run(); },
         [this, opened, path, previous, orRoot] {
             if (opened->descriptor.valid()) {
                 m_descriptor = std::move(opened->descriptor);
                 m_folder = path;
                 m_subfolders = opened->names;
                 m_files = opened->files;
                 m_note->setText(opened->listError ? QStringLiteral("This folder cannot be listed: %1")
                                                         .arg(systemReason(opened->listError))
                                                   : QString());
                 m_note->setVisible(opened->listError != 0);
                 list(previous);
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

// The listed folder's sub-folders, then, naming a file, its files that the filter takes.
void FolderBrowser::list(const QByteArray &previous)
{
    m_folders->clear();
    const bool naming = m_purpose == Purpose::NameFile;
    for (const QByteArray &name : m_subfolders) {
        auto *item = new QListWidgetItem(QFile::decodeName(name), m_folders);
        item->setData(Qt::UserRole, name);
        if (naming) {
            item->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
            item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("Folder"));
        }
        if (name == previous) // where the user came from, to go on from there; not chosen
            m_folders->selectionModel()->setCurrentIndex(m_folders->indexFromItem(item), QItemSelectionModel::NoUpdate);
    }
    const QList<QRegularExpression> patterns = filterPatterns(m_filter ? m_filter->currentText() : QString());
    const auto taken = [&patterns](const QString &name) {
        return std::any_of(patterns.begin(), patterns.end(), [&](const auto &p) { return p.match(name).hasMatch(); });
    };
    for (const QByteArray &name : m_files) {
        const QString shown = QFile::decodeName(name);
        if (m_filter && !taken(shown))
            continue;
        auto *item = new QListWidgetItem(style()->standardIcon(QStyle::SP_FileIcon), shown, m_folders);
        item->setData(Qt::UserRole, name);
        item->setData(fileRole, true);
        item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("File"));
    }
    showSelection();
}

void FolderBrowser::enter(const QListWidgetItem *item)
{
    if (item && item->data(fileRole).toBool()) {
        accept(); // a file: saved into
    } else if (item) {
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

bool FolderBrowser::fileSelected() const
{
    const QList<QListWidgetItem *> selected = m_folders->selectedItems();
    return !selected.isEmpty() && selected.first()->data(fileRole).toBool();
}

// What the path line shows: the selected entry, else the listed folder, and
// naming a file with its "/", so that a name typed on goes into it.
QString FolderBrowser::shownText() const
{
    const QByteArray path = selectedPath();
    const bool open = m_purpose == Purpose::NameFile && path == m_folder && !m_folder.isEmpty();
    return QFile::decodeName(open ? joinPath(path, {}) : path);
}

void FolderBrowser::showSelection()
{
    m_path->setText(shownText());
}

// Choose takes what the path line holds: the listed or selected folder as
// shown, or else a typed path, looked up on a worker thread; a name without a
// leading "/" is taken in the listed folder. Save takes a file the same way,
// and enters a folder.
void FolderBrowser::accept()
{
    const bool naming = m_purpose == Purpose::NameFile;
    const QString text = m_path->text();
    const QByteArray shown = selectedPath();
    if (text == shownText() && (!naming || fileSelected()))
        return choose(shown);
    if (text.isEmpty() || (naming && text == shownText() && shown == m_folder)) {
        refuse(text, naming ? QStringLiteral("no file is named") : QStringLiteral("no folder is named"));
        return;
    }
    auto looked = std::make_shared<Looked>();
    looked->typed = text.startsWith(QLatin1Char('/')) ? text : QFile::decodeName(joinPath(m_folder, {})) + text;
    looked->fileWanted = naming;
    wait([looked] { looked->run(); },
         [this, looked, text, naming] {
             if (!looked->path)
                 refuse(text, looked->why);
             else if (naming && looked->folder)
                 moveTo(*looked->path, false, *looked->path);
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
