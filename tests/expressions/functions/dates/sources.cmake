list(APPEND expressions_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/date_part_functions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_name_functions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_arithmetic_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_rounding_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock_functions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environment_binding_test.cpp
)
