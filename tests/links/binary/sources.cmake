list(APPEND links_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/binary_link_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/binary_link_test.cpp
)
