list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/object_ptr_link_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_ptr_test.cpp
)
