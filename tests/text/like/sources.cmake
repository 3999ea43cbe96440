list(APPEND text_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/like_match_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_search_test.cpp
)
