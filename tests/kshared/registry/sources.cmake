list(APPEND kshared_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/database_manager_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_up_test.cpp
)
