list(APPEND table_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/value_table_test.cpp
)
