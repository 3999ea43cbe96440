list(APPEND index_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/index_style_test.cpp
)
