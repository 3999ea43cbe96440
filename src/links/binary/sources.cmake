target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/binary_link_imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/binary_link_kinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/binary_link_sides.cpp
)
