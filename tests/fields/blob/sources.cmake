list(APPEND fields_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/blob_encryption_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blob_field_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blob_maintenance_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cached_volume.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_field_test.cpp
)
