#pragma once

#include <QByteArray>

/// A top-level folder opened for a search: its normalised path and a directory
/// descriptor that the walk opens every sub-folder relative to. Move-only.
class OpenedFolder final
{
public:
    OpenedFolder(QByteArray path, int descriptor);
    OpenedFolder(OpenedFolder &&other) noexcept;
    OpenedFolder &operator=(OpenedFolder &&other) noexcept;
    OpenedFolder(const OpenedFolder &) = delete;
    OpenedFolder &operator=(const OpenedFolder &) = delete;
    ~OpenedFolder();

    /// The folder's path bytes, as rows and progress text show it.
    const QByteArray &path() const { return m_path; }
    /// The open directory descriptor; owned by this object.
    int descriptor() const { return m_descriptor; }

private:
    QByteArray m_path;
    int m_descriptor = -1;
};

/// Opens a folder-list entry by its path bytes (a trailing "/" is dropped).
/// Throws Failure naming the path and the reason (missing, not a folder, denied).
OpenedFolder openFolder(const QByteArray &path);
