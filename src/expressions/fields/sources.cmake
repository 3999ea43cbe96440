target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/field_node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/typed_field_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_desc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trigger_aliases.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pointed_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/held_trigger_rows.cpp
)
