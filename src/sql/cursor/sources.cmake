target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cursor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cursor_on_values.cpp
)
