target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/date_calendar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_time_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_part_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_name_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_arithmetic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_rounding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_time_functions.cpp
)
