list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/table_statements_test.cpp ${CMAKE_CURRENT_LIST_DIR}/table_walk_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_tree_test.cpp ${CMAKE_CURRENT_LIST_DIR}/table_width_test.cpp)
