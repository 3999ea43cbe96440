list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/field_encryption_test.cpp
)
