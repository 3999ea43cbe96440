target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/field_def.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_constraints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/create_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drop_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drop_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stored_readers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/alter_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_factories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_nodes.cpp)
