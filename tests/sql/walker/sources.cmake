list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/dispatch_tree_test.cpp)
