target_sources(kshared_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/array_set.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bit_set.cpp
)
