target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sql_text_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stored_procedure.cpp
)
