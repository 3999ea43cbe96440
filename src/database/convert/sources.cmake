target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/previous_types.cpp
  ${CMAKE_CURRENT_LIST_DIR}/previous_conversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convert_db.cpp
)
