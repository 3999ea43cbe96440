list(APPEND storage_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/bit_file_test.cpp
)
