target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/date_time_parsing.cpp
)
