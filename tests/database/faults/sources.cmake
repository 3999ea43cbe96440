list(APPEND database_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/damaged_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/existing_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/failing_io_test.cpp
)
