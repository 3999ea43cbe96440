/*
 * Compiles SQL text into expression trees for calculated columns and conditions, and binds them to
 * one table. Text is parsed, walked into a tree and then prepared in an environment holding just
 * that table, which resolves the column names. Formulas are checked for aggregates and subqueries
 * before binding; conditions are checked when an existing tree is bound or a new constraint is
 * judged. InstallSqlCompilers registers one shared object for both roles.
 */
#include "sql/expressions/sql_compilers.h"

#include <antlr/ANTLRException.hpp>

#include "constraints/check_constraint.h"
#include "expressions/environment/environment.h"
#include "expressions/environment/table_or_alias.h"
#include "expressions/fields/field_desc.h"
#include "fields/calculated/formula_compiler.h"
#include "frame/error_codes.h"
#include "kor/table.h"
#include "kshared/base/exception.h"
#include "search/predicates/set_predicates.h"
#include "sql/aggregates/aggregate_places.h"
#include "sql/core/sql_node.h"
#include "sql/parser/sql_parser.h"
#include "sql/walker/KSQL_TreeParser.hpp"

namespace kor::ksql {

namespace {

// The only child of `node` when its type is `type` and it has exactly one child.
antlr::RefAST OnlyChild(const antlr::RefAST& node, int type) {
    // A null node is accepted, so LoneValueOf can chain these calls and test the result once at
    // the end.
    if (!node || node->getType() != type) return nullptr;
    antlr::RefAST child = node->getFirstChild();
    if (!child || child->getNextSibling()) return nullptr;
    return child;
}

// Whether the tree still holds a column reference as written, which binding resolves.
bool HoldsNames(I_ENode& node) {
    if (dynamic_cast<ENode_Field_Desc*>(&node) != nullptr) return true;
    const u32 count = node.get_ChildCount();
    for (u32 i = 1; i <= count; ++i) {
        // Children count from 1, and a place may be empty.
        const smart_ptr<I_ENode> child = node.get_Child(i);
        if (child && HoldsNames(*child)) return true;
    }
    // IN keeps its tested expression apart from its list.
    if (auto* in = dynamic_cast<ENode_Pred_In*>(&node); in != nullptr && in->get_LeftOperand())
        return HoldsNames(*in->get_LeftOperand());
    return false;
}

// Whether the tree runs a query: a scalar subquery, EXISTS, IN or a comparison with ANY or ALL.
bool HoldsSubquery(I_ENode& node) {
    // Asked through the interface, so any node that reports a subquery of its own counts, whatever
    // its class.
    auto* sqlNode = static_cast<I_SqlNode*>(node.QueryInterface(I_SqlNode::kIID));
    if (sqlNode != nullptr && sqlNode->get_OwnSubquery() != nullptr) return true;
    const u32 count = node.get_ChildCount();
    for (u32 i = 1; i <= count; ++i) {
        const smart_ptr<I_ENode> child = node.get_Child(i);
        if (child && HoldsSubquery(*child)) return true;
    }
    // IN keeps its tested expression apart from its list.
    if (auto* in = dynamic_cast<ENode_Pred_In*>(&node); in != nullptr && in->get_LeftOperand())
        return HoldsSubquery(*in->get_LeftOperand());
    return false;
}

// Prepare works on the tree passed in, not on a copy, and may answer a new root; a null answer
// means the old root stays. Errors it throws go on to the caller.
smart_ptr<I_ENode> Bind(I_Table& table, smart_ptr<I_ENode> tree) {
    if (!tree) return tree;
    const smart_ptr<I_TableEx> tableEx = query_interface<I_TableEx>(&table);
    // A table without the extended interface is bound with no database.
    Environment environment(tableEx ? tableEx->get_DatabaseEx() : nullptr, nullptr);
    environment.tables->AddItem(make_counted<TableOrAlias>(smart_ptr<I_Table>(&table), String()));
    if (smart_ptr<I_ENode> replacement = tree->Prepare(&environment)) tree = std::move(replacement);
    return tree;
}

// A parser and a walker for each text: compiling is rare, and each call is thread-safe so.
smart_ptr<I_ENode> Compile(I_Table& table, const String& text, bool formula) {
    SqlParser parser;
    antlr::RefAST condition;
    try {
        condition = parser.ParseCondition(text.toUTF8());
    } catch (const xException&) {
        // Text that does not parse answers null instead of throwing, as does an ANTLR error in the
        // walker below. Other exceptions, such as the refusals of RefuseSubquery, reach the
        // caller.
        return nullptr;
    }
    if (!condition) return nullptr;
    KSQL_TreeParser walker;
    smart_ptr<I_ENode> tree;
    try {
        // The parser reads every text as a condition. A formula that is just a value, such as a +
        // b, is unwrapped and walked as a value; one that is a real condition is walked as such.
        const antlr::RefAST value = formula ? LoneValueOf(condition) : nullptr;
        tree = value ? walker.value_expression(value) : walker.search_condition(condition);
    } catch (const antlr::ANTLRException&) {
        return nullptr;
    }
    // Done before Bind, so a refused formula is not prepared against the table. A condition's text
    // passes unchecked here; BindCondition and RefuseForNewConstraint make that check.
    if (formula) RefuseSubquery(tree, ERecordOnly::kFormula);
    return Bind(table, std::move(tree));
}

// Serves both compiler interfaces. It holds no state of its own: each compilation builds its own
// parser, walker and environment.
class SqlExpressionCompiler final : public I_FormulaCompiler, public I_ConditionCompiler {
public:
    smart_ptr<I_ENode> CompileFormula(I_Table& table, const String& text) override {
        return Compile(table, text, true);
    }
    smart_ptr<I_ENode> CompileCondition(I_Table& table, const String& text) override {
        return Compile(table, text, false);
    }
    smart_ptr<I_ENode> BindCondition(I_Table& table, const smart_ptr<I_ENode>& condition) override {
        // Comes before the test for names, so a condition with its fields already bound is still
        // refused if it holds a subquery.
        RefuseSubquery(condition, ERecordOnly::kCheck);
        // A tree whose leaves are fields already is taken as it stands.
        if (!condition || !HoldsNames(*condition)) return nullptr;
        smart_ptr<I_ENode> bound = Bind(table, condition);
        // Null tells the caller to keep its condition: either there was nothing to bind, or
        // binding changed the tree in place under the same root. A tree is returned when the root
        // was replaced.
        return bound.get() == condition.get() ? nullptr : bound;
    }
    void RefuseForNewConstraint(const smart_ptr<I_ENode>& condition) override {
        RefuseSubquery(condition, ERecordOnly::kCheck);
    }
};

// Has static storage because InstallSqlCompilers hands out its address.
SqlExpressionCompiler gCompiler;

}  // namespace

// Aggregates are looked for first, so a tree with both an aggregate and a subquery is reported for
// the aggregate. `what` chooses the wording for a CHECK condition or a formula.
void RefuseSubquery(const smart_ptr<I_ENode>& tree, ERecordOnly what) {
    RefuseAggregate(tree, what == ERecordOnly::kCheck
                              ? "A CHECK condition reads only the record it judges, with no group of rows to "
                                "aggregate; a trigger or the statement that writes the record can compute it."
                              : "The formula of a calculated column reads only its own record, with no group of "
                                "rows to aggregate; a query that reads the column can aggregate it.");
    if (!tree || !HoldsSubquery(*tree)) return;
    if (what == ERecordOnly::kCheck)
        throw xFeatureError(err::kFeatureNotSupported,
                            String("a subquery in a CHECK condition: a check reads only the columns of the record it "
                                   "judges and cannot hold a subquery; a trigger or the statement that writes the "
                                   "record can run the query"));
    throw xFeatureError(err::kFeatureNotSupported,
                        String("a subquery in the formula of a calculated column: a formula reads only the columns of "
                               "its own record and cannot hold a subquery; a statement that reads the column can "
                               "run the subquery itself"));
}

// Descends through the four wrappers the parser puts around a condition: search condition, term,
// factor and test. A second child at any level, or another node type, makes the step null, and the
// null runs through the remaining steps.
antlr::RefAST LoneValueOf(const antlr::RefAST& condition) {
    const antlr::RefAST term = OnlyChild(condition, KSQL_TreeParserTokenTypes::SEARCH_CONDITION);
    const antlr::RefAST factor = OnlyChild(term, KSQL_TreeParserTokenTypes::PRED_BOOL_TERM);
    const antlr::RefAST test = OnlyChild(factor, KSQL_TreeParserTokenTypes::PRED_BOOL_FACTOR);
    const antlr::RefAST value = OnlyChild(test, KSQL_TreeParserTokenTypes::PRED_BOOL_TEST);
    // OnlyChild checks the type of the parent, so the type of the innermost child is still to be
    // tested here.
    if (!value || value->getType() != KSQL_TreeParserTokenTypes::EXPR) return nullptr;
    return value;
}

void InstallSqlCompilers() noexcept {
    // The same object is passed twice, converted to a different interface each time.
    InstallFormulaCompiler(&gCompiler);
    InstallConditionCompiler(&gCompiler);
}

}  // namespace kor::ksql
