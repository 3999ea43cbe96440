list(APPEND expressions_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/expression_factories_test.cpp
)
