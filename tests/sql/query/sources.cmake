list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/grouping_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/select_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/sql_text_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/view_test.cpp)
