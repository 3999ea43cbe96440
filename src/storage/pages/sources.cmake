target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/file_aspect_byte_swapped.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_bytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lock_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lock_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_byte_swapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_locker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/segment_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/varchar_byte_swapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/varchar_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/varchar_page.cpp
)
