target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tmp_link_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/structure_copy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_copy.cpp
)
