target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/join_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join_table.cpp
)
