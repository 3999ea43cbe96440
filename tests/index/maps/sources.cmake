list(APPEND index_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/map_set_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_map_factory_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_map_test.cpp
)
