list(APPEND text_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/ascii_collation_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/break_iterator_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_signatures_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regex_matcher_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_wrappers_test.cpp
)
