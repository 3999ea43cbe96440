list(APPEND index_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/byte_iterator_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/index_iterator_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/index_search_test.cpp
)
