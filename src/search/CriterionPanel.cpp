// Replaced by the criterion panel.
