target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/array_value_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_file_value_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_value_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/map_set.cpp
  ${CMAKE_CURRENT_LIST_DIR}/map_set_on_join.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_map_factory.cpp
)
