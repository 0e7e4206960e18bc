#include "window/QtPlatformServices.h"

#include "actions/GioTrash.h"
#include "base/ApplicationTitle.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <algorithm>

namespace {
// A box that names no title of its own carries the application title.
QString captionOr(const QString &title)
{
    return title.isEmpty() ? applicationTitle : title;
}

// A web address cut in two at a "/" cannot be read off the screen, and the
// message box's wrapping breaks after any "/". A short message that names one
// keeps its lines whole instead; any other message wraps as before.
bool keepsLinesWhole(const QString &text)
{
    if (!text.contains(QLatin1String("://")))
        return false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    return std::all_of(lines.begin(), lines.end(), [](const QString &line) { return line.size() <= 120; });
}

QString withLinesWhole(const QString &plain)
{
    return QStringLiteral("<div style=\"white-space:pre\">%1</div>").arg(plain.toHtmlEscaped());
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
    QMessageBox box(style == Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                    captionOr(title), displayText(text),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, m_parent);
    box.setTextFormat(Qt::PlainText);
    if (keepsLinesWhole(displayText(text))) {
        box.setTextFormat(Qt::RichText);
        box.setText(withLinesWhole(displayText(text)));
    }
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

QString QtPlatformServices::browseForFolder(const QString &prompt)
{
    return QFileDialog::getExistingDirectory(m_parent, prompt);
}

QString QtPlatformServices::saveFileName(const QString &title, const QStringList &filters)
{
    // The program asks its own overwrite question, so the dialog must not.
    return QFileDialog::getSaveFileName(m_parent, title, QString(),
                                        filters.join(QStringLiteral(";;")), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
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
