/*
 * Makes holdOrEnd Qt's message handler for as long as a guard lives. A fatal message ends the
 * process with one line about the display, and any other message is queued in a static list. The
 * destructor restores the previous handler and replays the queue through it in arrival order.
 */
#include "app/NoDisplayGuard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

struct HeldMessage
{
    QtMsgType type;
    QString category;
    QString text;
};

QList<HeldMessage> &held()
{
    static QList<HeldMessage> messages;
    return messages;
}

void holdOrEnd(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        const QByteArray line = NoDisplayGuard::noDisplayLine() + '\n';
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
        std::fflush(stderr);
        // _Exit quits at once with status 1 and skips exit handlers, so Qt never reaches the abort
        // that follows a fatal message.
        std::_Exit(1);
    }
    held().append({type, QString::fromUtf8(context.category), text});
}

} // namespace

NoDisplayGuard::NoDisplayGuard() : m_previous(qInstallMessageHandler(holdOrEnd)) {}

NoDisplayGuard::~NoDisplayGuard()
{
    // The old handler goes back first, so the replayed messages reach it and are not queued again.
    qInstallMessageHandler(m_previous);
    for (const HeldMessage &message : std::exchange(held(), {})) {
        const QByteArray category = message.category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

QByteArray NoDisplayGuard::noDisplayLine()
{
    const QByteArray x11 = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (x11.isEmpty() && wayland.isEmpty())
        return QByteArrayLiteral("dunmarrow: no display to open the window on: DISPLAY and WAYLAND_DISPLAY are not set");
    return "dunmarrow: cannot open the window: the display \"" + (x11.isEmpty() ? wayland : x11)
           + "\" cannot be reached";
}
