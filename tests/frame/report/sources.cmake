list(APPEND frame_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/diagnose_reporter_test.cpp
)
