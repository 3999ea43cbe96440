list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/data_change_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/link_records_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/data_walk_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/encrypted_table_test.cpp)
