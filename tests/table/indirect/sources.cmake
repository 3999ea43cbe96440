list(APPEND table_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/indirect_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/indirect_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indirect_object_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indirect_records_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indirect_read_ahead_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indirect_order_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indirect_columns_test.cpp
)
