/*
 * Builds syntax trees by hand and passes them straight to the table rules of the tree walker, so
 * no parser stands between a tree and the rule under test. One test expects an ANTLR exception for
 * each tree with a part missing or misplaced. The other walks a references clause that states its
 * delete action twice and reads the resulting specification.
 */
#include <gtest/gtest.h>

#include <antlr/ANTLRException.hpp>

#include "sql/walker/KSQL_TreeParser.hpp"
#include "sql/walker/hand_made_trees.h"

// Trees that no statement text yields, for the walker's refusals and for the forms the parser
// never repeats.
namespace kor::ksql {
namespace {

using test::Name;
using test::Tree;
using test::Types;

// The table name is always present, so a refusal comes from the element list, the one part the
// cases vary.
antlr::RefAST CreateOf(antlr::RefAST elements) { return Tree(Types::LITERAL_create, "create", {Name("t"), elements}); }

TEST(TableTrees, MalformedTreesAreRefused) {
    // The key name "k" stands before the column list, a place where the walker takes no name for a
    // primary key.
    const antlr::RefAST keyWithName =
        Tree(Types::TBL_CONSTRAINT_DEF, "TBL_CONSTRAINT_DEF",
             {Tree(Types::LITERAL_primary, "primary",
                   {Name("k"), Tree(Types::COLUMNS_LENS_LIST, "COLUMNS_LENS_LIST", {Name("a")})})});
    // A constraint name with no constraint after it.
    const antlr::RefAST bareName = Tree(Types::TBL_CONSTRAINT_DEF, "TBL_CONSTRAINT_DEF",
                                        {Tree(Types::LITERAL_constraint, "constraint", {Name("c1")})});
    const antlr::RefAST trees[] = {
        CreateOf(Tree(Types::TBL_ELEM_LIST, "TBL_ELEM_LIST")),
        CreateOf(Tree(Types::TBL_ELEM_LIST, "TBL_ELEM_LIST", {bareName})),
        CreateOf(Tree(Types::TBL_ELEM_LIST, "TBL_ELEM_LIST", {keyWithName})),
        CreateOf(Tree(Types::TBL_ELEM_LIST, "TBL_ELEM_LIST",
                      {Tree(Types::TBL_CONSTRAINT_DEF, "TBL_CONSTRAINT_DEF",
                            {Tree(Types::COLUMNS_LENS_LIST, "COLUMNS_LENS_LIST")})})),
    };
    for (const antlr::RefAST& tree : trees) {
        // A new walker for each tree keeps one refused walk from influencing the next.
        KSQL_TreeParser walker;
        EXPECT_THROW(walker.create_table_statement(tree), antlr::ANTLRException) << tree->toStringList();
    }
    KSQL_TreeParser walker;
    // The table is named but no action follows.
    EXPECT_THROW(walker.alter_table_statement(Tree(Types::LITERAL_alter, "alter", {Name("t")})), antlr::ANTLRException);
}

TEST(TableTrees, TheLastOfRepeatedActionsHolds) {
    const antlr::RefAST references =
        Tree(Types::LITERAL_references, "references",
             {Name("p"), Tree(Types::LITERAL_delete, "delete"), Tree(Types::LITERAL_cascade, "cascade"),
              Tree(Types::LITERAL_delete, "delete"), Tree(Types::LITERAL_restrict, "restrict")});
    KSQL_TreeParser walker;
    const smart_ptr<Fld_References_Specification> spec = walker.references_specification(references);
    ASSERT_NE(spec, nullptr);
    // CASCADE is walked first and RESTRICT second, so the later one overwrites the earlier.
    EXPECT_EQ(spec->get_OnDelete(), Fld_References_Specification::kRestrict);
    // The tree holds no update action, so this is the value the specification has when none is
    // written.
    EXPECT_EQ(spec->get_OnUpdate(), Fld_References_Specification::kRestrict);
}

}  // namespace
}  // namespace kor::ksql
