#pragma once

struct MainWindowControls;

/// Gives the controls of the main window that have no caption of their own a
/// name for screen readers: a list its column's caption, a box the caption of
/// the option it belongs to. "Between" drops the "and" its caption carries.
void nameControlsForScreenReaders(const MainWindowControls &controls);
