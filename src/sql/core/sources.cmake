target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/named_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_environment.cpp
)
