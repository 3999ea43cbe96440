target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/function_registry.cpp
)
