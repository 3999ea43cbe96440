list(APPEND expressions_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/environment_test.cpp
)
