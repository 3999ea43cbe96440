list(APPEND frame_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/error_map_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exceptions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_parser_test.cpp
)
