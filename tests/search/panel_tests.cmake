# Tests of the criterion panel (window side).
dunmarrow_add_test(test_criterion_panel test_criterion_panel.cpp LIBS dunmarrow_ui dunmarrow_test_support)
dunmarrow_add_test(test_criterion_panel_leave test_criterion_panel_leave.cpp LIBS dunmarrow_ui dunmarrow_test_support)
