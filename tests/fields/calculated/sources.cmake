list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/calculated_fields_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/methods_test.cpp
)
