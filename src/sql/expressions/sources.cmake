target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/literals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bound_parameter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/walk_helpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_predicates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/predicate_factories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_compilers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/subqueries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/collation_key.cpp
)
