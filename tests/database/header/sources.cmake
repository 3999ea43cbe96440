list(APPEND database_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/database_header_test.cpp
)
