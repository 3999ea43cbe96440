list(APPEND exchange_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/database_dump_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_dump_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_dump_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_record_load_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_mask_test.cpp
)
