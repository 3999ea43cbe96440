target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/field_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_searches.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fld_storage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/integer_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numeric_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage_master.cpp
)
