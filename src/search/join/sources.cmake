target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/join_builders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join_pairs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join_partners.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join_planer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_operations.cpp
)
