#include "actions/GioTrash.h"

#include "actions/TrashTexts.h"

// Qt's "signals" keyword clashes with a member name in the GIO headers.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace {

/// Frees a GLib object at the end of a scope.
struct GObjectDeleter
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

/// GIO's text names the path again ("Error trashing file <path>: <cause>");
/// the refusal names it once, so only the cause is kept.
QString describe(const QByteArray &path, const GError *error)
{
    if (!error)
        return trashRefusal(path, QStringLiteral("unknown error"));
    QString cause = QString::fromUtf8(error->message);
    gchar *display = g_filename_display_name(path.constData());
    const QString shown = QString::fromUtf8(display);
    g_free(display);
    const qsizetype at = cause.indexOf(shown);
    if (at >= 0) {
        const QString after = cause.mid(at + shown.size());
        cause = after.startsWith(QLatin1String(": ")) && after.size() > 2
                    ? after.mid(2)
                    : cause.replace(at, shown.size(), QStringLiteral("it"));
    }
    return trashRefusal(path, cause);
}

} // namespace

bool trashFile(const QByteArray &path, QString *reason)
{
    if (path.isEmpty() || path.contains('\0')) {
        if (reason)
            *reason = trashRefusal(path, QStringLiteral("not a valid path"));
        return false;
    }
    std::unique_ptr<GFile, GObjectDeleter> file(g_file_new_for_path(path.constData()));
    GError *error = nullptr;
    // g_file_trash only ever moves into a trash folder; it has no delete fallback.
    const bool ok = g_file_trash(file.get(), nullptr, &error);
    if (!ok && reason)
        *reason = describe(path, error);
    if (error)
        g_error_free(error);
    return ok;
}
