list(APPEND search_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/leaf_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/leaf_operands_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logical_nodes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern_leaves_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/planer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/planned_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/range_leaves_test.cpp
)
