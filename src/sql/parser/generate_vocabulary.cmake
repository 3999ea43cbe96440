# Reads the SQL token vocabulary and writes what the C++ side needs of it:
#   OUTPUT_DIR/sql_token_types.h  the token numbers as constants and the table of token names
#   OUTPUT_DIR/sql_scanner.l      the scanner rules of SCANNER_TEMPLATE with one rule per keyword
#
# Usage: cmake -DVOCABULARY=... -DSCANNER_TEMPLATE=... -DOUTPUT_DIR=... -P generate_vocabulary.cmake
#
# The vocabulary is in the parser generator's import format, so that the grammar reads the same
# file: a first line with the vocabulary's name, then one line for each token type from 4 on:
#   NAME=number              a token known by its name
#   NAME("label")=number     a token shown in messages by its label
#   NAME="word"=number       a keyword, shown with its double quotes
#   "text"=number            a literal without a constant name
# Types 0 to 3 belong to the parser run time and are not listed.

foreach(var VOCABULARY SCANNER_TEMPLATE OUTPUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "generate_vocabulary.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ ${VOCABULARY} content)
# A semicolon would split the CMake list of lines and a square bracket would join them; they
# come back when the lines are written.
string(REPLACE ";" "<semicolon>" content "${content}")
string(REPLACE "[" "<open>" content "${content}")
string(REPLACE "]" "<close>" content "${content}")
string(REPLACE "\n" ";" lines "${content}")

set(first_type 4)
set(next_type ${first_type})
set(vocabulary_name "")
# The names of types 0 to 3, fixed by the parser run time.
set(names "<0>" "EOF" "<2>" "NULL_TREE_LOOKAHEAD")
set(constants "        EOF_ = 1,\n        NULL_TREE_LOOKAHEAD = 3,\n")
set(keyword_rules "")
set(keyword_count 0)

foreach(line IN LISTS lines)
  string(REGEX REPLACE "[ \t\r]*//.*$" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  if(vocabulary_name STREQUAL "")
    set(vocabulary_name "${line}")
    continue()
  endif()

  set(constant "")
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=\"([^\"]*)\"=([0-9]+)$")
    set(constant ${CMAKE_MATCH_1})
    set(name "\"${CMAKE_MATCH_2}\"")
    set(type ${CMAKE_MATCH_3})
    set(word "${CMAKE_MATCH_2}")
    if(NOT word MATCHES "^[a-z_]+$")
      message(FATAL_ERROR "${VOCABULARY}: the keyword \"${word}\" is not a lower-case word")
    endif()
    string(APPEND keyword_rules "\"${word}\" KEEP(SqlTokenType::${constant});\n")
    math(EXPR keyword_count "${keyword_count} + 1")
  elseif(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\"(.*)\"\\)=([0-9]+)$")
    set(constant ${CMAKE_MATCH_1})
    set(name "${CMAKE_MATCH_2}")
    set(type ${CMAKE_MATCH_3})
  elseif(line MATCHES "^(\"[^\"]*\")=([0-9]+)$")
    set(name "${CMAKE_MATCH_1}")
    set(type ${CMAKE_MATCH_2})
  elseif(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=([0-9]+)$")
    set(constant ${CMAKE_MATCH_1})
    set(name "${CMAKE_MATCH_1}")
    set(type ${CMAKE_MATCH_2})
  else()
    message(FATAL_ERROR "${VOCABULARY}: cannot read the line '${line}'")
  endif()

  # The names table is indexed by type, so the types must run without a gap.
  if(NOT type EQUAL next_type)
    message(FATAL_ERROR "${VOCABULARY}: type ${type} stands where type ${next_type} belongs")
  endif()
  math(EXPR next_type "${next_type} + 1")

  string(REPLACE "\\" "\\\\" name "${name}")
  string(REPLACE "\"" "\\\"" name "${name}")
  list(APPEND names "${name}")
  if(NOT constant STREQUAL "")
    string(APPEND constants "        ${constant} = ${type},\n")
  endif()
endforeach()

set(names_table "")
set(index 0)
foreach(name IN LISTS names)
  string(REPLACE "<semicolon>" ";" name "${name}")
  string(REPLACE "<open>" "[" name "${name}")
  string(REPLACE "<close>" "]" name "${name}")
  string(APPEND names_table "    \"${name}\",  // ${index}\n")
  math(EXPR index "${index} + 1")
endforeach()
string(REPLACE "<semicolon>" ";" constants "${constants}")

file(WRITE ${OUTPUT_DIR}/sql_token_types.h.tmp
"// Generated from the SQL token vocabulary '${vocabulary_name}' at build time; do not edit.
#pragma once

namespace kor::ksql {

// The SQL token types: the numbers that the scanner gives its tokens and that the grammar
// and the tree walker give their nodes.
struct SqlTokenType {
    enum : int {
${constants}    };
};

// How many token types there are; every type is below this.
inline constexpr int kSqlTokenTypeCount = ${next_type};

// The keywords among them.
inline constexpr int kSqlKeywordCount = ${keyword_count};

// The name of each type as messages show it, indexed by type.
inline constexpr const char* kSqlTokenNames[kSqlTokenTypeCount] = {
${names_table}};

// The name of `type`, or null when there is no such type.
inline const char* SqlTokenName(int type) {
    return type >= 0 && type < kSqlTokenTypeCount ? kSqlTokenNames[type] : nullptr;
}

}  // namespace kor::ksql
")

file(READ ${SCANNER_TEMPLATE} scanner)
string(FIND "${scanner}" "@KEYWORD_RULES@" marker)
if(marker EQUAL -1)
  message(FATAL_ERROR "${SCANNER_TEMPLATE} has no line @KEYWORD_RULES@")
endif()
string(REPLACE "@KEYWORD_RULES@" "${keyword_rules}" scanner "${scanner}")
file(WRITE ${OUTPUT_DIR}/sql_scanner.l.tmp "${scanner}")

# Rewrite an output only when it changes, so that an edit elsewhere rebuilds nothing.
foreach(output sql_token_types.h sql_scanner.l)
  file(COPY_FILE ${OUTPUT_DIR}/${output}.tmp ${OUTPUT_DIR}/${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUTPUT_DIR}/${output}.tmp)
endforeach()
