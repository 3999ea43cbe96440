list(APPEND frame_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/diagnose_reporter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/warnings_log_test.cpp
)
