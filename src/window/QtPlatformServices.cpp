#include "window/QtPlatformServices.h"

#include "actions/FreedesktopTrash.h"
#include "base/ApplicationTitle.h"
#include "base/ProcessSetup.h"
#include "window/MessageFit.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <algorithm>

namespace {
// A box that names no title of its own carries the application title.
QString captionOr(const QString &title)
{
    return title.isEmpty() ? applicationTitle : title;
}

// Room for the text of a message box on the screen it opens on. Qt's box
// makes itself no wider than the screen up to 1024 pixels, and on wider screens
// no wider than the screen less 480 pixels, at most 1000: a line laid out wider
// is cut at the box's right edge. Its icon and margins take about 130 pixels
// of that width; its buttons, title bar and frame about 190 of the height.
QSize textRoom(const QWidget *parent)
{
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
    const int boxWidth = available.width() <= 1024 ? available.width() : std::min(available.width() - 480, 1000);
    return {std::max(boxWidth - 130, 200), available.height() - 190};
}

// The text laid out once here, and shown as it is: a message that names a
// long path, or many, must not push the OK button off the screen, and a web
// address is not cut at a "/" by the label's own wrapping.
QString laidOutText(const QString &plain, const QFontMetrics &metrics, QSize room)
{
    return QStringLiteral("<div style=\"white-space:pre\">%1</div>")
        .arg(fitMessage(plain, metrics, room).toHtmlEscaped());
}

// Under Wayland a compositor may leave the title bar to Qt, whose decoration
// keeps room for three buttons at the right and centres the title over the
// whole width; a narrow box (a "Done.") would cut its title off.
void makeRoomForTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setPixelSize(14); // the decoration's title size
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 2 * 90;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

QString cannotUse(const QString &shown, const QString &why)
{
    return QStringLiteral("This name cannot be used:\r\n%1\r\r(%2.)").arg(shown, why);
}
} // namespace

QtPlatformServices::QtPlatformServices(QWidget *parent) : m_parent(parent) {}

QString QtPlatformServices::displayText(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

int QtPlatformServices::messageBox(const QString &text, int style, const QString &title)
{
    const bool question = style == YesNo;
    QMessageBox box(style == Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon, captionOr(title), QString(),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, m_parent);
    const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    box.setTextFormat(Qt::RichText);
    box.setText(laidOutText(displayText(text), QFontMetrics(label ? label->font() : box.font()), textRoom(m_parent)));
    makeRoomForTitle(box);
    const int pressed = box.exec();
    if (!question)
        return Ok;
    return pressed == QMessageBox::Yes ? Yes : No;
}

QString QtPlatformServices::inputBox(const QString &prompt, const QString &title)
{
    bool accepted = false;
    const QString text = QInputDialog::getText(m_parent, captionOr(title), displayText(prompt),
                                               QLineEdit::Normal, QString(), &accepted);
    return accepted ? text : QString();
}

// The program's own browser rather than Qt's: without a desktop that offers
// its own dialog, Qt's neither lists nor accepts a folder whose name is not
// UTF-8, and it looks at folders on the window's thread, which a share that
// stopped answering would hold.
QByteArray QtPlatformServices::browse(const QString &prompt, const QByteArray &start, FolderBrowser::Purpose purpose,
                                      const QStringList &filters)
{
    FolderBrowser browser(prompt, start, [this](QWidget *browser, const QString &shown, const QString &why) {
        // Over the browser, which stays open for another try.
        const QPointer<QWidget> owner = m_parent;
        m_parent = browser;
        messageBox(cannotUse(shown, why), Exclamation, QString());
        m_parent = owner;
    }, m_parent, purpose, filters);
    return browser.exec() == QDialog::Accepted ? browser.chosen() : QByteArray();
}

QByteArray QtPlatformServices::browseForFolder(const QString &prompt)
{
    return browse(prompt, qgetenv("HOME"), FolderBrowser::Purpose::ChooseFolder, {});
}

// The program asks its own overwrite question, so the browser does not.
QByteArray QtPlatformServices::saveFileName(const QString &title, const QStringList &filters)
{
    const QByteArray chosen = browse(title, m_saveFolder.isEmpty() ? qgetenv("HOME") : m_saveFolder,
                                     FolderBrowser::Purpose::NameFile, filters);
    if (!chosen.isEmpty())
        m_saveFolder = chosen.left(std::max<qsizetype>(chosen.lastIndexOf('/'), 1));
    return chosen;
}

void QtPlatformServices::clearClipboard()
{
    QGuiApplication::clipboard()->clear();
}

void QtPlatformServices::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

bool QtPlatformServices::moveToTrash(const QByteArray &path, QString *reason)
{
    return trashFile(path, reason);
}

// xdg-open, run by hand rather than through Qt, which says nothing when it
// fails. It may wait for the program it starts, so nothing waits for it here.
void QtPlatformServices::openUrl(const QUrl &url, const std::function<void(const QString &reason)> &failed)
{
    auto *opener = new QProcess;
    // Neither the opener nor what it starts may write into a pipe nobody reads.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    opener->setChildProcessModifier(prepareChildProcess);
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (failed)
            failed(QStringLiteral("no program to open it with: xdg-open cannot be started (%1)")
                       .arg(opener->errorString()));
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int exitCode, QProcess::ExitStatus status) {
                         if (failed && (status != QProcess::NormalExit || exitCode != 0))
                             failed(openerFailure(status == QProcess::NormalExit ? exitCode : -1));
                         opener->deleteLater();
                     });
    opener->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

QString QtPlatformServices::openerFailure(int exitCode)
{
    switch (exitCode) {
    case 2:
        return QStringLiteral("it does not exist");
    case 3:
        return QStringLiteral("a program the desktop's opener needs is missing (xdg-open ended with status 3)");
    case 4:
        return QStringLiteral("no program to open it with was found (xdg-open ended with status 4)");
    case -1:
        return QStringLiteral("the desktop's opener crashed");
    default:
        return QStringLiteral("the desktop's opener failed (xdg-open ended with status %1)").arg(exitCode);
    }
}

void QtPlatformServices::setPointer(QWidget *window, const QCursor &cursor)
{
    if (window)
        window->setCursor(cursor);
}
