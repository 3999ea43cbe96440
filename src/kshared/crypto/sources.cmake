target_sources(kshared_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/encryption_key.cpp
)
