list(APPEND expressions_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/const_from_value_test.cpp
)
