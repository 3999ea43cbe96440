# The SQL scanner and its token vocabulary. The vocabulary file is the one source of the token
# numbers: the C++ constants, the names table and the keyword rules of the scanner are made
# from it at build time, and the grammar imports the same file.
set(kor_sql_parser_src ${CMAKE_CURRENT_LIST_DIR})
set(kor_sql_parser_out ${PROJECT_BINARY_DIR}/src/sql/parser)
file(MAKE_DIRECTORY ${kor_sql_parser_out})

add_custom_command(
  OUTPUT ${kor_sql_parser_out}/sql_token_types.h ${kor_sql_parser_out}/sql_scanner.l
  COMMAND ${CMAKE_COMMAND} -DVOCABULARY=${kor_sql_parser_src}/SqlTokenTypes.txt
          -DSCANNER_TEMPLATE=${kor_sql_parser_src}/sql_scanner.l.in -DOUTPUT_DIR=${kor_sql_parser_out}
          -P ${kor_sql_parser_src}/generate_vocabulary.cmake
  DEPENDS ${kor_sql_parser_src}/SqlTokenTypes.txt ${kor_sql_parser_src}/sql_scanner.l.in
          ${kor_sql_parser_src}/generate_vocabulary.cmake
  COMMENT "Generating the SQL token types and scanner rules from the vocabulary")

add_custom_command(
  OUTPUT ${kor_sql_parser_out}/sql_scanner.l.cpp
  COMMAND ${FLEX_EXECUTABLE} --outfile=${kor_sql_parser_out}/sql_scanner.l.cpp ${kor_sql_parser_out}/sql_scanner.l
  DEPENDS ${kor_sql_parser_out}/sql_scanner.l
  COMMENT "Generating the SQL scanner with flex")
# The generated automaton is flex's code, not ours: keep its own warnings quiet.
set_source_files_properties(${kor_sql_parser_out}/sql_scanner.l.cpp PROPERTIES
  COMPILE_OPTIONS "-Wno-unused-function;-Wno-sign-compare;-Wno-unused-parameter")

set(kor_sql_scanner_sources
  ${kor_sql_parser_src}/sql_scanner.cpp
  ${kor_sql_parser_src}/lex_token_stream.cpp
  ${kor_sql_parser_out}/sql_scanner.l.cpp
  ${kor_sql_parser_out}/sql_token_types.h
)
target_sources(korkernel_objects PRIVATE ${kor_sql_scanner_sources})
# The fuzz target compiles the scanner again, with coverage instrumentation.
set_property(GLOBAL PROPERTY kor_sql_scanner_sources ${kor_sql_scanner_sources})

# The grammar: the fragments of grammar/ joined into one file, from which the parser generator
# writes the parser class. The generator finds an imported vocabulary only in its output folder.
file(GLOB kor_sql_grammar_fragments CONFIGURE_DEPENDS ${kor_sql_parser_src}/grammar/*.g)
add_custom_command(
  OUTPUT ${kor_sql_parser_out}/KSQL.g
  COMMAND ${CMAKE_COMMAND} -DFRAGMENT_DIR=${kor_sql_parser_src}/grammar -DOUTPUT=${kor_sql_parser_out}/KSQL.g
          -P ${kor_sql_parser_src}/join_grammar.cmake
  DEPENDS ${kor_sql_grammar_fragments} ${kor_sql_parser_src}/join_grammar.cmake
  COMMENT "Joining the SQL grammar")
add_custom_command(
  OUTPUT ${kor_sql_parser_out}/KSQL_Parser.cpp ${kor_sql_parser_out}/KSQL_Parser.hpp
         ${kor_sql_parser_out}/KSQLTokenTypes.hpp
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${kor_sql_parser_src}/SqlTokenTypes.txt ${kor_sql_parser_out}/SqlTokenTypes.txt
  COMMAND ${RUNANTLR} -o ${kor_sql_parser_out} ${kor_sql_parser_out}/KSQL.g
  COMMAND ${CMAKE_COMMAND} -DHEADER=${kor_sql_parser_out}/KSQL_Parser.hpp -P ${kor_sql_parser_src}/bound_token_names.cmake
  DEPENDS ${kor_sql_parser_out}/KSQL.g ${kor_sql_parser_src}/SqlTokenTypes.txt ${kor_sql_parser_src}/bound_token_names.cmake
  WORKING_DIRECTORY ${kor_sql_parser_out}
  COMMENT "Generating the SQL parser")
# The generated parser is the generator's code: keep its own warnings quiet.
set_source_files_properties(${kor_sql_parser_out}/KSQL_Parser.cpp PROPERTIES
  COMPILE_OPTIONS "-Wno-unused-parameter;-Wno-unused-variable;-Wno-unused-but-set-variable;-Wno-sign-compare")

set(kor_sql_parser_sources
  ${kor_sql_parser_src}/sql_ast.cpp
  ${kor_sql_parser_src}/sql_parser.cpp
  ${kor_sql_parser_src}/sql_parser_actions.cpp
  ${kor_sql_parser_out}/KSQL_Parser.cpp
)
target_sources(korkernel_objects PRIVATE ${kor_sql_parser_sources})
set_property(GLOBAL PROPERTY kor_sql_parser_sources ${kor_sql_parser_sources})
