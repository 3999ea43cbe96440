target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/leaf_operands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logical_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/null_leaf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern_leaves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/planer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query.cpp
  ${CMAKE_CURRENT_LIST_DIR}/range_leaves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/two_valued_node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_leaves.cpp
)
