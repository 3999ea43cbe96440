list(APPEND search_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/comparison_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_rebinding_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/generated_logic_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/in_rebinding_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/like_predicate_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logical_predicates_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern_predicate_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/range_merge_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_predicate_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_predicate_test.cpp
)
