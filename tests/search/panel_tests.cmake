# Tests of the criterion panel (window side).
dunmarrow_add_test(CriterionPanelTest CriterionPanelTest.cpp LIBS dunmarrow_ui dunmarrow_test_support)
dunmarrow_add_test(CriterionPanelLeaveTest CriterionPanelLeaveTest.cpp LIBS dunmarrow_ui dunmarrow_test_support)
