list(APPEND database_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/view_test.cpp
)
