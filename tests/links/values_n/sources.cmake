list(APPEND links_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/multi_link_rules_test.cpp
)
