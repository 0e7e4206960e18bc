#include "window/QtPlatformServices.h"

#include "actions/GioTrash.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <algorithm>

namespace {
// A box that names no title of its own carries the application title.
QString captionOr(const QString &title)
{
    return title.isEmpty() ? QStringLiteral("Dunmarrow") : title;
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

void QtPlatformServices::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

void QtPlatformServices::setPointer(QWidget *window, const QCursor &cursor)
{
    if (window)
        window->setCursor(cursor);
}
