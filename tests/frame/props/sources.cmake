list(APPEND frame_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/expression_properties_test.cpp
)
