list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/field_default_reopen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_schema_test.cpp
)
