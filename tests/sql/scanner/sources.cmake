list(APPEND sql_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/sql_scanner_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lex_token_stream_test.cpp
)
