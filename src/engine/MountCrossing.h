#pragma once

/// Opens the sub-folder `name` of the folder `parent` (no link followed) and
/// tells whether reaching it crossed into another mount. Where the kernel can
/// refuse to cross mounts while it opens, this costs nothing on an ordinary
/// folder; elsewhere the two folders' devices are compared. -1 with errno set
/// when it cannot be opened.
int openSubfolder(int parent, const char *name, bool &crossedMount);

/// Whether two opened folders lie on different file systems.
bool onOtherFileSystem(int descriptor, int parent);
