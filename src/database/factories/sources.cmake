target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sql_database_factory.cpp
)
