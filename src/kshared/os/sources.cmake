target_sources(kshared_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/os_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os_process.cpp
)
