target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/field_encryption.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_schema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fld_storage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numeric_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage_master.cpp
)
