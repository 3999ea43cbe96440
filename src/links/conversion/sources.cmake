target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/link_conversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_chains.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partner_values.cpp
)
