list(APPEND sql_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/aggregate_base_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/aggregate_walk_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/count_min_max_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sum_avg_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitwise_statistics_test.cpp
)
