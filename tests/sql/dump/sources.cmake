list(APPEND sql_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/dump_round_trip_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dumper_sql_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loader_sql_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_script_splitter_test.cpp
)
