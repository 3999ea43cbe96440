target_sources(kshared_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/error_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exception.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scratch_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utf8.cpp
)
