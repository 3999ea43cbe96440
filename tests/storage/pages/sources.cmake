list(APPEND storage_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/page_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_locker_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/segment_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/varchar_file_test.cpp
)
