list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/text_field_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_schema_test.cpp
)
