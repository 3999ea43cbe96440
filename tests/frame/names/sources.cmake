list(APPEND frame_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/hash_map_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/identifier_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/name_checks_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unique_names_test.cpp
)
