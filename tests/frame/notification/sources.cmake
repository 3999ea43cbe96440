list(APPEND frame_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/notification_test.cpp
)
