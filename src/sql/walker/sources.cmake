# The tree walker: the fragments of grammar/ joined into one tree grammar, from which the parser
# generator writes the walker class. It imports the vocabulary that the parser's generation
# exports, so its token numbers are the parser's.
set(kor_sql_walker_src ${CMAKE_CURRENT_LIST_DIR})
set(kor_sql_walker_out ${PROJECT_BINARY_DIR}/src/sql/walker)
file(MAKE_DIRECTORY ${kor_sql_walker_out})

file(GLOB kor_sql_walker_fragments CONFIGURE_DEPENDS ${kor_sql_walker_src}/grammar/*.g)
add_custom_command(
  OUTPUT ${kor_sql_walker_out}/KSQLWalker.g
  COMMAND ${CMAKE_COMMAND} -DFRAGMENT_DIR=${kor_sql_walker_src}/grammar -DOUTPUT=${kor_sql_walker_out}/KSQLWalker.g
          -P ${PROJECT_SOURCE_DIR}/src/sql/parser/join_grammar.cmake
  DEPENDS ${kor_sql_walker_fragments} ${PROJECT_SOURCE_DIR}/src/sql/parser/join_grammar.cmake
  COMMENT "Joining the SQL tree grammar")
add_custom_command(
  OUTPUT ${kor_sql_walker_out}/KSQL_TreeParser.cpp ${kor_sql_walker_out}/KSQL_TreeParser.hpp
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_BINARY_DIR}/src/sql/parser/KSQLTokenTypes.txt
          ${kor_sql_walker_out}/KSQLTokenTypes.txt
  COMMAND ${RUNANTLR} -o ${kor_sql_walker_out} ${kor_sql_walker_out}/KSQLWalker.g
  DEPENDS ${kor_sql_walker_out}/KSQLWalker.g ${PROJECT_BINARY_DIR}/src/sql/parser/KSQL_Parser.hpp
  WORKING_DIRECTORY ${kor_sql_walker_out}
  COMMENT "Generating the SQL tree walker")
# The generated walker is the generator's code: keep its own warnings quiet, and the compiler's
# false alarm on the run time's reference counting of tree nodes.
set_source_files_properties(${kor_sql_walker_out}/KSQL_TreeParser.cpp PROPERTIES
  COMPILE_OPTIONS "-Wno-unused-parameter;-Wno-unused-variable;-Wno-unused-but-set-variable;-Wno-sign-compare;-Wno-use-after-free")

target_sources(korkernel_objects PRIVATE
  ${kor_sql_walker_src}/walker_support.cpp
  ${kor_sql_walker_src}/operator_chains.cpp
  ${kor_sql_walker_out}/KSQL_TreeParser.cpp
)
