list(APPEND expressions_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/function_registry_test.cpp
)
