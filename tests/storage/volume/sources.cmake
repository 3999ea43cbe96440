list(APPEND storage_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/volume_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volume_layout_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volume_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_file_list_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_key_index_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volume_damage_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volume_cache_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volume_own_caches_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volume_encryption_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volume_growth_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volume_write_order_test.cpp
)
