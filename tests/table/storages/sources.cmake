list(APPEND table_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/record_storage_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selection_storage_test.cpp
)
