list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/number_column_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_column_records_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numeric_fields_test.cpp
)
