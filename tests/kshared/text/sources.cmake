list(APPEND kshared_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/conversion_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_escape_test.cpp
)
