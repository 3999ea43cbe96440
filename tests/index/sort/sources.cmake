list(APPEND index_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/table_sorter_test.cpp
)
