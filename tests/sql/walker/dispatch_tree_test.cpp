/*
 * Runs single rules of the tree walker on small hand-built trees and checks which of three results
 * comes back: a node, a null pointer without an error, or an exception. The rules are held as
 * member pointers in tables, so one loop can call the broad statement rule and the narrower ones
 * alike. Each table case gets a walker of its own, so no state left by one tree can affect the
 * next.
 */
#include <gtest/gtest.h>

#include <antlr/ANTLRException.hpp>

#include "sql/walker/KSQL_TreeParser.hpp"
#include "sql/walker/hand_made_trees.h"

// The walker's routing of whole statements, over hand-made trees: which rule takes which first
// node, and that every rule refuses a node it does not route.
namespace kor::ksql {
namespace {

using test::Name;
using test::Tree;
using test::Types;
using Rule = smart_ptr<I_SqlNode> (KSQL_TreeParser::*)(antlr::RefAST);

// Puts one node under a SQL_STATEMENT root, the form in which statement_list takes its entries.
// Longer lists are made by linking such roots as siblings.
antlr::RefAST Statement(antlr::RefAST first) { return Tree(Types::SQL_STATEMENT, "SQL_STATEMENT", {first}); }

TEST(StatementDispatch, AListHoldsOneEntryPerStatementUpToTheFirstOtherNode) {
    KSQL_TreeParser walker;
    // No first node at all gives an empty list, not a null one and not an exception.
    EXPECT_EQ(walker.statement_list(antlr::nullAST)->get_Count(), 0u);

    // COMMIT, COMPACT and CREATE ROLE, which builds no node, then a stray node that ends the list.
    const antlr::RefAST first = Statement(Tree(Types::LITERAL_commit, "commit"));
    const antlr::RefAST second = Statement(Tree(Types::LITERAL_compact, "compact"));
    const antlr::RefAST third = Statement(Tree(Types::ROLE_CREATE, "ROLE_CREATE", {Name("r")}));
    first->setNextSibling(second);
    second->setNextSibling(third);
    third->setNextSibling(Tree(Types::EXPR, "EXPR"));
    const smart_ptr<StatementList> list = walker.statement_list(first);
    ASSERT_EQ(list->get_Count(), 3u);
    // Items count from 1. The third entry is null yet still counted, so a caller must test an item
    // before using it.
    EXPECT_NE(list->get_Item(1), nullptr);
    EXPECT_NE(list->get_Item(2), nullptr);
    EXPECT_EQ(list->get_Item(3), nullptr);
}

TEST(StatementDispatch, EachLevelRoutesItsOwnKinds) {
    struct Case {
        Rule rule;
        antlr::RefAST tree;
        // False means that the rule accepts the tree and returns null, which is not a refusal.
        bool builds;
    };
    const Case cases[] = {
        {&KSQL_TreeParser::statement, Tree(Types::LITERAL_triggers, "triggers"), true},
        {&KSQL_TreeParser::statement, Tree(Types::LITERAL_users, "users"), true},
        {&KSQL_TreeParser::statement, Tree(Types::ROLE_DROP, "ROLE_DROP", {Name("r")}), false},
        {&KSQL_TreeParser::definition_statement, Tree(Types::ROLE_CREATE, "ROLE_CREATE", {Name("r")}), false},
        {&KSQL_TreeParser::definition_statement, Tree(Types::ROLE_DROP, "ROLE_DROP", {Name("r")}), false},
        {&KSQL_TreeParser::administration_statement, Tree(Types::LITERAL_compact, "compact"), true},
    };
    for (const Case& c : cases) {
        KSQL_TreeParser walker;
        smart_ptr<I_SqlNode> node;
        ASSERT_NO_THROW(node = (walker.*c.rule)(c.tree)) << c.tree->toStringList();
        EXPECT_EQ(node != nullptr, c.builds) << c.tree->toStringList();
    }
}

TEST(StatementDispatch, EachLevelRefusesWhatItDoesNotRoute) {
    const struct {
        Rule rule;
        antlr::RefAST tree;
    } cases[] = {
        {&KSQL_TreeParser::statement, Tree(Types::EXPR, "EXPR")},
        {&KSQL_TreeParser::statement, antlr::nullAST},
        {&KSQL_TreeParser::definition_statement, Tree(Types::LITERAL_commit, "commit")},
        {&KSQL_TreeParser::create_statement, Tree(Types::ROLE_DROP, "ROLE_DROP", {Name("r")})},
        {&KSQL_TreeParser::data_statement, Tree(Types::LITERAL_compact, "compact")},
        {&KSQL_TreeParser::data_change_statement, Tree(Types::QUERY_EXPRESSION, "QUERY_EXPRESSION")},
        {&KSQL_TreeParser::administration_statement, Tree(Types::ROLE_CREATE, "ROLE_CREATE", {Name("r")})},
    };
    for (const auto& c : cases) {
        KSQL_TreeParser walker;
        // One case passes a null tree, so the message must not call toStringList on it.
        EXPECT_THROW((walker.*c.rule)(c.tree), antlr::ANTLRException) << (c.tree ? c.tree->toStringList() : "null");
    }
    // A statement without children, and nothing of the list is returned.
    KSQL_TreeParser walker;
    EXPECT_THROW(walker.statement_list(Tree(Types::SQL_STATEMENT, "SQL_STATEMENT")), antlr::ANTLRException);
}

}  // namespace
}  // namespace kor::ksql
