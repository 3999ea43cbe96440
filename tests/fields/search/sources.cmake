list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/collated_search_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_index_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_search_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_model_test.cpp
)
