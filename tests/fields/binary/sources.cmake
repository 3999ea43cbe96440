list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/fixed_binary_field_test.cpp
)
