target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/index_kinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iterators/byte_iterator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iterators/index_iterator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iterators/not_unique_iterator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iterators/unique_iterator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pages/byte_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pages/index_file_aspect_byte_swapped.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pages/index_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pages/index_page_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pages/not_unique_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pages/unique_page.cpp
)
