list(APPEND kshared_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/date_time_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/range_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type_names_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_compare_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_index_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_numeric_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_string_test.cpp
)
