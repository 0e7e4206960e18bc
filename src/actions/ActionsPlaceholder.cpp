// Replaced by the trash and move code.
