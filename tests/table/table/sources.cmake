list(APPEND table_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/table_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/table_object_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/constraints_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/index_upkeep_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/links_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_writes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_table_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/set_writes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_locks_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_diagnose_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/triggers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calculated_fields_test.cpp
)
