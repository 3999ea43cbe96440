list(APPEND links_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/link_base_test.cpp
)
