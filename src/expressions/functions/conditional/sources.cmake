target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/conditional_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/case_expressions.cpp
)
