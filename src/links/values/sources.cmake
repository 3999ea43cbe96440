target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/link_factories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_on_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_on_values_n.cpp
)
