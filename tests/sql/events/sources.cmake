list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/event_statements_test.cpp)
