list(APPEND expressions_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/indirect_node_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/const_from_value_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parameter_def_test.cpp
)
