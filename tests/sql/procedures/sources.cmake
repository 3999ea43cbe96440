list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/procedure_test.cpp)
