#pragma once

/// Opens the sub-folder `name` of the folder `parent` (no link followed) and
/// tells whether reaching it crossed into another mount. Where the kernel can
/// refuse to cross mounts while it opens, this costs nothing on an ordinary
/// folder, and without `mayCross` a crossing is refused before any call
/// reaches the other file system (-1, errno EXDEV): a thread that must not
/// wait on a share leaves that open to another. Elsewhere the two folders'
/// devices are compared after the open. -1 with errno set when it cannot be opened.
int openSubfolder(int parent, const char *name, bool mayCross, bool &crossedMount);
