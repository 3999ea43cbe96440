list(APPEND database_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/host_search_model_test.cpp
)
