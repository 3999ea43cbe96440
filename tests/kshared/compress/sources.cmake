list(APPEND kshared_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/zip_compressor_test.cpp
)
