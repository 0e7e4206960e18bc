#pragma once

#include <functional>

/// Points where a test can step into a move to another file system, to change
/// the source or stop the process at an exact moment instead of guessing with
/// delays. The program leaves them empty.
namespace MoveHooks {

/// Runs after each piece of a file's contents has been copied.
extern std::function<void()> afterPiece;
/// Runs once the copy has its name, just before the source is checked and removed.
extern std::function<void()> beforeRemoval;

} // namespace MoveHooks
