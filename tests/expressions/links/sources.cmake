list(APPEND expressions_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/link_functions_test.cpp
)
