list(APPEND constraints_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/constraint_base_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/constraint_names_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dependable_from_link_test.cpp
)
