target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/exchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exporter_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/importer_text.cpp
)
