list(APPEND text_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/string_to_value_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_sort_test.cpp
)
