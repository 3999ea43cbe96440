target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/grouping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_operations.cpp
)
