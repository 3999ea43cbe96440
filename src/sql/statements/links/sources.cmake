target_sources(korkernel_objects PRIVATE ${CMAKE_CURRENT_LIST_DIR}/link_definition_nodes.cpp)
