list(APPEND storage_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/cache_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_buffer_test.cpp
)
