target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/string_to_value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_sort.cpp
)
