list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/boolean_field_test.cpp
)
