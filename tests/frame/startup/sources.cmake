list(APPEND frame_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/engine_test.cpp
)
