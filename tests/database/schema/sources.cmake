list(APPEND database_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/schema_on_sys_tables_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/schema_storable_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sys_item_rows_test.cpp
)
