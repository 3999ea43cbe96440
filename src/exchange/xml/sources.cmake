target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dumpable_xml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dumpable_xml_database.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dumpable_xml_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dumpable_xml_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dumpable_xml_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dumper_xml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_signature.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_mask.cpp
)
