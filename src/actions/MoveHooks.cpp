/*
 * Defines the three test hooks, empty unless a test assigns them.
 */
#include "actions/MoveHooks.h"

namespace MoveHooks {

std::function<void()> afterChecks;
std::function<void()> afterPiece;
std::function<void()> beforeRemoval;

} // namespace MoveHooks
