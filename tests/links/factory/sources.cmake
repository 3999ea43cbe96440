list(APPEND links_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/link_descriptions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_factory_checks_test.cpp
)
