list(APPEND expressions_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/dump_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enode_base_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/node_explain_test.cpp
)
