list(APPEND exchange_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/text_exchange_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/text_import_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_export_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_round_trip_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exchange_entry_test.cpp
)
