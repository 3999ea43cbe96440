target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/expression_factories.cpp
)
