target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/schema_factory_pending.cpp
  ${CMAKE_CURRENT_LIST_DIR}/schema_storable.cpp
)
