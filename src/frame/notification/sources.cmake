target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/consumer_imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/goods_imp.cpp
)
