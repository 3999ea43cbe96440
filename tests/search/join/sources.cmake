list(APPEND search_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/join_rows_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join_table_test.cpp
)
