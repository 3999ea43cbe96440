list(APPEND expressions_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/function_node_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/result_kinds_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allocation_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/arithmetic_operators_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/math_functions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bit_functions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_measures_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_functions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cipher_version_functions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conditional_functions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cast_node_test.cpp
)
