target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/available_encodings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/case_mapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/localizable_imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/localizable_sys.cpp
)
