list(APPEND sql_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/bound_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/expression_walk_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_compilers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/subquery_test.cpp
)
