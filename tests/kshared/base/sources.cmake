list(APPEND kshared_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/utf8_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exception_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smart_ptr_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/foreign_plugin_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scratch_pool_test.cpp
)
