target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cascade_deletion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_descriptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_field_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_lookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_property_reading.cpp
)
