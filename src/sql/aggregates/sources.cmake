target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/aggregate_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/aggregate_factories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/aggregate_places.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitwise.cpp
  ${CMAKE_CURRENT_LIST_DIR}/count_min_max.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statistics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sum_avg.cpp
)
# The statistics keep the written order of their arithmetic: no fused multiply-add.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/statistics.cpp PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
