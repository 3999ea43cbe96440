target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/index_upkeep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selection_storage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_constraints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_diagnose.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_links.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_locks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_set_writes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_storage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_triggers.cpp
)
