target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bit_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_aspect_cached.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_ciphers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_iterator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_iterator_cached.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_iterator_not_cached.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_iterator_ram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logical_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_handle.cpp
)
