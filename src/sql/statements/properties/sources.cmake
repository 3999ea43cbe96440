target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/property_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/property_results.cpp
)
