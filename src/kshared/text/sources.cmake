target_sources(kshared_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/collation_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_signatures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_escape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unicode_routines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_escape.cpp
)
