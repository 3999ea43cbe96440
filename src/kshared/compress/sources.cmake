target_sources(kshared_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/compressor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zip_compressor.cpp
)
