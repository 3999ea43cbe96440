#pragma once

#include <antlr/AST.hpp>

#include <string>
#include <string_view>

namespace kor::ksql::test {

// A tree as text: each node's text, its children in parentheses separated by blanks. A constant,
// a parameter marker, an error code and a type's length, precision, scale or zone show as TYPE:text, a type code
// as "#code".
std::string Print(const antlr::RefAST& tree);

// The statements of `text`, one line each (their SQL_STATEMENT roots left out), or the message
// of the syntax error, prefixed with "error: ".
std::string Parse(std::string_view text);

// The tree of the single statement of `text`, or the error as in `Parse`.
std::string Statement(std::string_view text);

// The tree of `text` parsed as a search condition alone.
std::string Condition(std::string_view text);

// One case of a table: a text and what it must give.
struct Case {
    const char* text;
    const char* expected;
};

}  // namespace kor::ksql::test
