list(APPEND table_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/schema_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/table_schema_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_encryption_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calculated_schema_test.cpp
)
