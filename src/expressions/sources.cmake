target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/name_lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/node_explain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enode_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/constants.cpp
  ${CMAKE_CURRENT_LIST_DIR}/function_node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/result_kinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_constants.cpp
  ${CMAKE_CURRENT_LIST_DIR}/current_markers.cpp
)
