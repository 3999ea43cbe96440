list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/select_test.cpp)
