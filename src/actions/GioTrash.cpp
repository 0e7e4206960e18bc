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

QString describe(const QByteArray &path, const GError *error)
{
    const QString cause = error ? QString::fromUtf8(error->message)
                                : QStringLiteral("unknown error");
    return trashRefusal(path, cause);
}

} // namespace

bool trashFile(const QByteArray &path, QString *reason)
{
    if (path.isEmpty() || path.contains('\0')) {
        if (reason)
            *reason = QStringLiteral("Cannot move \"%1\" to the trash: not a valid path")
                          .arg(QString::fromLocal8Bit(path));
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
