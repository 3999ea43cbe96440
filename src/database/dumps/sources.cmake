target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dump_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_dumps.cpp
)
