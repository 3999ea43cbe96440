list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/fld_storage_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage_master_test.cpp
)
