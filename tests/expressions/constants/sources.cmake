list(APPEND expressions_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/constants_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_constants_test.cpp
)
