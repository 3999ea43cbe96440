target_sources(kshared_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/link_properties.cpp
  ${CMAKE_CURRENT_LIST_DIR}/property.cpp
  ${CMAKE_CURRENT_LIST_DIR}/property_container.cpp
)
