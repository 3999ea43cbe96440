target_sources(kshared_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/date_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hex_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/range.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_binary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_numeric.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_string.cpp
)
