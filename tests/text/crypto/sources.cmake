list(APPEND text_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/blowfish_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encryptable_test.cpp
)
