list(APPEND database_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/tmp_link_fields_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/structure_copy_test.cpp
)
