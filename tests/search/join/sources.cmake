list(APPEND search_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/execute_joins_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join_planer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join_rows_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join_table_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_operations_test.cpp
)
