// Replaced by the Help message.
