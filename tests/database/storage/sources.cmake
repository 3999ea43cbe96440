list(APPEND database_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/db_storage_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_storage_database_test.cpp
)
