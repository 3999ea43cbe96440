list(APPEND sql_test_sources ${CMAKE_CURRENT_LIST_DIR}/sql_plan_pool_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_road_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statement_cost_test.cpp)
