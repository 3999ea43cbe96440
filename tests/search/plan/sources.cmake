list(APPEND search_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/leaf_operands_test.cpp
)
