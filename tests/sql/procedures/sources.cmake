list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/procedure_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/procedure_cursor_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/procedure_dump_test.cpp)
