#include "window/FolderBrowser.h"

#include "base/SystemError.h"
#include "engine/DirectoryReader.h"
#include "engine/FolderPath.h"
#include "results/ShownPath.h"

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
    if (start.isEmpty() || !moveTo(normalizeFolderPath(start), AT_FDCWD, start))
        moveTo("/", AT_FDCWD, "/");
    m_path->setFocus();
    m_path->selectAll();
}

// Opens the folder `name` below `at` and lists it. A folder that only lets
// itself be gone through (search permission) can still be chosen.
bool FolderBrowser::moveTo(const QByteArray &path, int at, const QByteArray &name, const QByteArray &previous)
{
    int fd = ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int listError = fd < 0 ? errno : 0;
    if (fd < 0)
        fd = ::openat(at, name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_note->setText(QStringLiteral("\"%1\" cannot be opened: %2").arg(QFile::decodeName(path), systemReason(errno)));
        m_note->show();
        return false;
    }
    m_descriptor.reset(fd);
    m_folder = path;
    list(listError, previous);
    return true;
}

void FolderBrowser::list(int listError, const QByteArray &previous)
{
    int error = listError;
    const QByteArrayList names = error == 0 ? subFolders(m_descriptor.get(), &error) : QByteArrayList();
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
        moveTo(joinPath(m_folder, viewOf(name)), m_descriptor.get(), name);
    }
}

void FolderBrowser::goUp()
{
    const QByteArray from = m_folder.mid(m_folder.lastIndexOf('/') + 1);
    const QByteArray parent = parentOf(m_folder);
    moveTo(parent, AT_FDCWD, parent, from);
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

// The exact bytes of what the path line holds: the listed or selected folder
// as shown, or else a typed path, looked up by the text it reads as.
std::optional<QByteArray> FolderBrowser::pathInEdit(QString *why) const
{
    const QString text = m_path->text();
    const QByteArray shown = selectedPath();
    if (text == QFile::decodeName(shown))
        return shown;
    if (text.isEmpty()) {
        *why = QStringLiteral("no folder is named");
        return std::nullopt;
    }
    // A name without a leading "/" is taken in the listed folder.
    const QString full = text.startsWith(QLatin1Char('/')) ? text : QFile::decodeName(joinPath(m_folder, {})) + text;
    const std::optional<QByteArray> bytes = shownPathBytes(full, ShownPathEnd::Existing, why);
    struct stat status;
    if (bytes && ::stat(bytes->constData(), &status) != 0)
        *why = systemReason(errno);
    else if (bytes && !S_ISDIR(status.st_mode))
        *why = QStringLiteral("it is not a folder");
    else
        return bytes ? std::optional(normalizeFolderPath(*bytes)) : std::nullopt;
    return std::nullopt;
}

void FolderBrowser::accept()
{
    QString why;
    const std::optional<QByteArray> path = pathInEdit(&why);
    if (!path) {
        m_refuse(this, m_path->text(), why);
        // Back to the path line to mend it; without a window manager nothing
        // hands the focus back once the message has gone.
        activateWindow();
        m_path->setFocus();
        return;
    }
    m_chosen = *path;
    QDialog::accept();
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
