# The generated parser answers getTokenName from its table for any type up to the count
# itself, reading past the table for the count and before it for a negative type. This
# bounds the test to the table, so that both give null.
#
# Usage: cmake -DHEADER=.../KSQL_Parser.hpp -P bound_token_names.cmake
file(READ ${HEADER} text)
string(REPLACE "if( type > getNumTokens() ) return 0;" "if( type < 0 || type >= getNumTokens() ) return 0;"
       bounded "${text}")
if(bounded STREQUAL text AND NOT text MATCHES "type < 0 \\|\\| type >= getNumTokens")
  message(FATAL_ERROR "The token name test of ${HEADER} was not found")
endif()
file(WRITE ${HEADER} "${bounded}")
