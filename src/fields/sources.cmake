target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/boolean_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/approximate_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_time_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_encryption.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_schema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fixed_binary_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fld_storage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fld_storage_bool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numeric_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pseudo_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage_master.cpp
)
