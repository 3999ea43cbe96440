target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/calculated_field_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formula_compiler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/method_sql.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stored_texts.cpp
)
