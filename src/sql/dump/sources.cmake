target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dump_text_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dumper_sql.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loader_sql.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_dump_tasks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_script_splitter.cpp
)
