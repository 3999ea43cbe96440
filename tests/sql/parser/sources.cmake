list(APPEND sql_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/parser_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statement_list_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/expression_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/condition_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_type_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_change_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/definition_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/admin_statement_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/procedural_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference_examples_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parse_cost_test.cpp
)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/reference_examples_test.cpp PROPERTIES
  COMPILE_DEFINITIONS KOR_DIALECT_REFERENCE="${PROJECT_SOURCE_DIR}/docs/sql.md")
