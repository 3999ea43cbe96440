list(APPEND exchange_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp
)
