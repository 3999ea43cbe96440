#pragma once

#include <initializer_list>

#include "sql/parser/sql_ast.h"
#include "sql/walker/KSQL_TreeParser.hpp"

// Syntax trees built by hand, for what no statement text yields: the walker's refusals of
// malformed trees and the forms the parser never repeats.
namespace kor::ksql::test {

using Types = KSQL_TreeParserTokenTypes;

inline antlr::RefAST Tree(int type, const char* text, std::initializer_list<antlr::RefAST> children = {}) {
    antlr::RefAST node = SqlAST::factory();
    node->initialize(type, text);
    for (const antlr::RefAST& child : children) node->addChild(child);
    return node;
}

inline antlr::RefAST Name(const char* text) { return Tree(Types::IDENTIFIER, text); }

}  // namespace kor::ksql::test
