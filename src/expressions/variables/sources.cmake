target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/indirect_node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type_def.cpp
  ${CMAKE_CURRENT_LIST_DIR}/const_from_value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parameter_def.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_variables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/variable_names.cpp
)
