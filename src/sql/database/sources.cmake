target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/text_shape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_database.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_pools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_connection.cpp
)
