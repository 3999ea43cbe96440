list(APPEND kshared_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/temp_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_ram_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_win_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/location_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_file_names_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_stream_test.cpp
)
