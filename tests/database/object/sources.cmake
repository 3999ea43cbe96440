list(APPEND database_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/database_object_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_life_cycle_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_schema_item_test.cpp
)
