list(APPEND index_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/diagnose_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/not_unique_page_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_kinds_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_store_test.cpp
)
