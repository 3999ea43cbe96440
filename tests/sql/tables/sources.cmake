list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/table_statements_test.cpp)
