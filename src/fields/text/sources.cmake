target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/text_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_field_schema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_storage.cpp
)
