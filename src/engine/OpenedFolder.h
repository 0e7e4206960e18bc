#pragma once

#include "base/UniqueFd.h"

#include <QByteArray>
#include <optional>

class YieldAndStop;

/// A top-level folder opened for a search: its normalised path and a directory
/// descriptor that the walk opens every sub-folder relative to. Move-only.
class OpenedFolder final
{
public:
    OpenedFolder(QByteArray path, UniqueFd descriptor);

    /// The folder's path bytes, as rows and progress text show it.
    const QByteArray &path() const { return m_path; }
    /// The open directory descriptor; owned by this object.
    int descriptor() const { return m_descriptor.get(); }

private:
    QByteArray m_path;
    UniqueFd m_descriptor;
};

/// Opens a folder-list entry by its path bytes (a trailing "/" is dropped).
/// Throws Failure naming the path and the reason (missing, not a folder, denied).
OpenedFolder openFolder(const QByteArray &path);

/// The same, with the opening done by a worker while the caller yields
/// through `yieldAndStop`: the folder may lie on a share that no longer
/// answers. Empty when the stop flag was set meanwhile.
std::optional<OpenedFolder> openFolderAside(const QByteArray &path, YieldAndStop &yieldAndStop);
