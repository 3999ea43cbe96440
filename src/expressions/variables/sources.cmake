target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/type_def.cpp
  ${CMAKE_CURRENT_LIST_DIR}/const_from_value.cpp
)
