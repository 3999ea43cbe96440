target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/table_or_alias.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environment.cpp
)
