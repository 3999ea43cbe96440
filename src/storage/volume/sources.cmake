target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/file_embedded.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_key_index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_file_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/segment_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/segment_map_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volume_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volume_on_file.cpp
)
