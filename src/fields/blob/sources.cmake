target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/blob_chains.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blob_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blob_maintenance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blob_reference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blob_storage.cpp
)
