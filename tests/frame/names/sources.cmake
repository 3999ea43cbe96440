list(APPEND frame_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/hash_map_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/identifier_test.cpp
)
