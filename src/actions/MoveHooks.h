#pragma once

#include <functional>

/// Points where a test can step into a move, to change the source or the
/// folders or stop the process at an exact moment instead of guessing with
/// delays. The program leaves them empty.
namespace MoveHooks {

/// Runs once a move has made its checks, just before its first act (the rename).
extern std::function<void()> afterChecks;
/// Runs after each piece of a file's contents has been copied.
extern std::function<void()> afterPiece;
/// Runs once the copy has its name on disk, just before the source is checked and removed.
extern std::function<void()> beforeRemoval;

} // namespace MoveHooks
