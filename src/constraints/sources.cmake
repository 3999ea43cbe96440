target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/check_constraint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/constraint_imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/constraint_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/create_constraint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dependable_from_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/foreign_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_constraints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_values.cpp
)
