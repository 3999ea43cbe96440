list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/approximate_fields_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_time_fields_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pseudo_fields_test.cpp
)
