target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dib_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dib_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pict_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_conversions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_limits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiff_codec.cpp
)
