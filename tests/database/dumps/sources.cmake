list(APPEND database_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/database_dumps_test.cpp
)
