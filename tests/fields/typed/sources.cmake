list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/approximate_fields_test.cpp
)
