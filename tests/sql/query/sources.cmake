list(APPEND sql_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/grouping_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_operations_test.cpp
)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/select_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/sql_text_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/view_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/join_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/set_operation_text_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/grouping_text_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/grouping_keys_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/pivot_text_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/subquery_runs_test.cpp)
list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/first_rows_test.cpp)
