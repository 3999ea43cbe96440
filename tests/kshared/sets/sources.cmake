list(APPEND kshared_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/array_set_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bit_set_test.cpp
)
