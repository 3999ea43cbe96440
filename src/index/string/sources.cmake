target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sort_key_fences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_iterator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/word_array.cpp
)
