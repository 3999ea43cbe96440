list(APPEND index_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/fence_search_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_index_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_index_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/by_words_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uncached_file_test.cpp
)
