target_sources(kshared_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/aspect_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_file_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/disk_location.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_ram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_win.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_stream.cpp
)
