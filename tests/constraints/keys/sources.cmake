list(APPEND constraints_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/create_constraint_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enforce_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_checks_test.cpp
)
