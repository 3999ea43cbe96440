target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/grouping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join_plan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join_result.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pivot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query_expr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query_factories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query_walker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_binding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/select_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/select_statement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_expr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_or_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_ref.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values_cursor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view_definition.cpp
)
