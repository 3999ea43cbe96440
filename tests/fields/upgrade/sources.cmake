list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/varchar_upgrade_test.cpp
)
