target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/data_factories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_targets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delete_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_writes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/insert_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_records_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_node.cpp)
