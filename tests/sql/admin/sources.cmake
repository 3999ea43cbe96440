list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/admin_statements_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/admin_dumps_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/link_copy_test.cpp)
