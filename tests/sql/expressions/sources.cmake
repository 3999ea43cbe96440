list(APPEND sql_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/expression_walk_test.cpp
)
