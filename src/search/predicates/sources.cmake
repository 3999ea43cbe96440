target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/comparisons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enode_pred.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_rebinding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/like_predicate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logical_predicates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operand_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_predicates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_ranges.cpp
)
