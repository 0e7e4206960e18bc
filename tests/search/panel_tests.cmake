# Tests of the criterion panel (window side).
