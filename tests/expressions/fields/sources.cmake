list(APPEND expressions_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/field_leaves_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_desc_test.cpp
)
