list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/cursor_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/cursor_on_values_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/cursor_sql_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/join_cursor_test.cpp)
