target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sql_trigger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trigger_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trigger_walking.cpp
)
