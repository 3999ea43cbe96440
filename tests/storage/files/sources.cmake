list(APPEND storage_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/file_iterator_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logical_file_test.cpp
)
