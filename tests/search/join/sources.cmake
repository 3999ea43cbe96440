list(APPEND search_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/set_operations_test.cpp
)
