target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/procedural_node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/call_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compiled_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cursor_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handler_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/procedure_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/procedure_factories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/procedure_walking.cpp
)
