target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/name_lists.cpp
)
