list(APPEND constraints_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/check_constraint_test.cpp
)
