list(APPEND table_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/record_buffer_test.cpp
)
