list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/string_fields_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_schema_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_search_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/varbinary_field_test.cpp
)
