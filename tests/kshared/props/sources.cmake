list(APPEND kshared_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/property_test.cpp
)
