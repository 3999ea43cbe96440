target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/value_table.cpp
)
