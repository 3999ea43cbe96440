list(APPEND links_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/link_chains_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_conversion_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_ptr_fill_test.cpp
)
