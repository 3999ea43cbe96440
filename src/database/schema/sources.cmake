target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/item_kinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/schema_on_sys_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/schema_storable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sys_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sys_item_description.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sys_item_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_table.cpp
)
