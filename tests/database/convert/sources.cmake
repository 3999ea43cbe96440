list(APPEND database_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/previous_conversion_test.cpp
)
