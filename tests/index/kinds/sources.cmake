list(APPEND index_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/byte_order_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fence_search_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/index_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/index_object_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shared_cache_test.cpp
)
