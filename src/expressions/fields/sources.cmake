target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/field_node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/typed_field_nodes.cpp
)
