target_sources(kshared_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/database_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_up.cpp
)
