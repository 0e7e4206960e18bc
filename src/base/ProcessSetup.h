#pragma once

/// Process-wide settings that both programs make first thing in main.
/// A file-size limit (ulimit -f) must make a write fail with EFBIG, reported
/// like a full disk, instead of killing the program and every result with it:
/// so SIGXFSZ is ignored.
void prepareProcess();
