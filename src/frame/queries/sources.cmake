target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/closed_file_queries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_database_queries.cpp
)
