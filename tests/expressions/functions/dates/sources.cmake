list(APPEND expressions_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/date_part_functions_test.cpp
)
