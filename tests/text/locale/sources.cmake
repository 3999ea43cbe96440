list(APPEND text_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/date_time_parsing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/localizable_test.cpp
)
