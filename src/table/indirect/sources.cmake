target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/result_read_ahead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_indirect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_indirect_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_indirect_records.cpp
)
