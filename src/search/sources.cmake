target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/formula_tasks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formulas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern_predicates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/predicate_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/range_predicates.cpp
)
