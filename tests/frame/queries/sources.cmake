list(APPEND frame_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/closed_file_queries_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_database_queries_test.cpp
)
