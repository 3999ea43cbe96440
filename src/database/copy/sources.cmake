target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tmp_link_fields.cpp
)
