list(APPEND database_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/database_object_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_life_cycle_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_reopen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_schema_item_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_sql_objects_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_maintenance_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_upgrade_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_keys_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_static_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_check_restore_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_link_restore_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_misuse_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_values_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_open_state_test.cpp
)
