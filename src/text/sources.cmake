target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ascii_collation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ascii_sort_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backpointers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/break_iterator_icu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/collator_icu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/converter_icu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/locale_icu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regex_matcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream_converter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_icu.cpp
)
