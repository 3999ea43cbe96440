list(APPEND search_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/apply_formula_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/use_formula_test.cpp
)
