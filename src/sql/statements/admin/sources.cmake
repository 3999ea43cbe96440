target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/admin_factories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_copy_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/maintenance_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_nodes.cpp
)
