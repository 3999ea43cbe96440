list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/field_factory_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_values_test.cpp
)
