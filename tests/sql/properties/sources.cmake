list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/property_statements_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/property_nodes_test.cpp)
