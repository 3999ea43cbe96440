list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/link_definition_test.cpp)
