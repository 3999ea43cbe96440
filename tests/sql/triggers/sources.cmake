list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/trigger_test.cpp)
