target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/record_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selection_storage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_storage.cpp
)
