target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/name_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_lookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unique_names.cpp
)
