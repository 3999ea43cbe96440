target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/diagnose_reporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hash_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/identifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/task.cpp
  ${CMAKE_CURRENT_LIST_DIR}/version.cpp
  ${CMAKE_CURRENT_LIST_DIR}/warnings_log.cpp
)
