target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/database_imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_life_cycle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_schema_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_index_styles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_sql_objects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_maintenance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_upgrade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stored_date_texts.cpp
)
