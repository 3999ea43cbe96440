target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/string_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slicing_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/case_trim_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/joining_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cipher_version_functions.cpp
)
