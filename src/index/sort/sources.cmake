target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sort_value_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_sorter.cpp
)
