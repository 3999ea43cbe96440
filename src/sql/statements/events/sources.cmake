target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/schedule_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_nodes.cpp
)
