/*
 * Checks how conditions over the linked-table fixture are turned into plan nodes and which records
 * those plans find. Most tests build a condition tree, let PlanOf fill its field caches and run
 * the Planer, then inspect the root node by dynamic_cast or by its dump before executing it.
 * Results are compared with fixed record lists worked out from the fixture values, or with
 * Evaluated, which reads the condition record by record and so serves as an independent answer to
 * the planned search. A search keeps a record when the condition is TRUE, so both FALSE and
 * UNKNOWN leave it out, and many cases turn on that difference under NOT. The explain lines are
 * part of the contract too, down to their wording and row counts.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "expressions/current_markers.h"
#include "expressions/date_constants.h"
#include "expressions/variables/indirect_node.h"
#include "frame/error_codes.h"
#include "search/plan/null_leaf.h"
#include "search/plan/scan_node.h"
#include "search/plan/value_leaves.h"
#include "search/predicates/set_predicates.h"

#include "search/plan/plan_fixture.h"

namespace kor::test {
namespace {

// child: v = 10, NULL, 20, 7, 30 (unindexed); pid = 1, 1, 2, NULL, 1 (indexed); ptr points
// to parent 1, 1, 2, nowhere, 1, whose id is 1, 2, 3.
class PlanerTest : public PlanTest {
protected:
    smart_ptr<I_DatabaseEx> Database() const { return smart_ptr<I_DatabaseEx>(db); }
};

// UNKNOWN shares the select-none node with FALSE because at the root of a condition neither of
// them selects a record. Below a NOT the two differ, which is what the second half checks.
TEST_F(PlanerTest, ConstantConditionsBecomeConstantNodes) {
    const struct {
        i32 value;
        const char* shape;
    } cases[] = {{ENode_Truth_Value::kTrue, "PNode_Select_All"},
                 {ENode_Truth_Value::kFalse, "PNode_Select_None"},
                 {ENode_Truth_Value::kUnknown, "PNode_Select_None"}};
    for (const auto& c : cases) {
        smart_ptr<Plan> plan = PlanOf(make_counted<ENode_Truth_Value>(c.value));
        EXPECT_NE(Shape(plan).find(c.shape), std::string::npos) << c.value;
    }
    // NOT over an AND with an UNKNOWN operand selects no record on which the AND is UNKNOWN.
    const auto condition =
        Logic(kPredNot, {Logic(kPredAnd, {make_counted<ENode_Truth_Value>(ENode_Truth_Value::kUnknown),
                                          Cmp(kPredEqual, Field(v), Int(10))})});
    // Record 1 gives UNKNOWN AND TRUE and record 2 gives UNKNOWN AND UNKNOWN, so both stay UNKNOWN
    // under NOT. On 3, 4 and 5 the comparison v = 10 is FALSE, which makes the AND FALSE and its
    // negation TRUE.
    EXPECT_EQ(Searched(condition), Evaluated(condition));
    EXPECT_EQ(Searched(condition), (RecIDs{3, 4, 5}));
}

TEST_F(PlanerTest, AnEqualityWithAConstantBecomesAValueLeafThatExplainsItself) {
    // One unindexed and one indexed field, each with a constant held by exactly one record: v = 30
    // in record 5, pid = 2 in record 3. That lets the row count of 1 below serve both rounds.
    for (const auto& [field, indexed, found] : {std::tuple{v, false, RecIDs{5}}, std::tuple{pid, true, RecIDs{3}}}) {
        const smart_ptr<I_ENode> condition = Cmp(kPredEqual, Field(field), Int(field == v ? 30 : 2));
        smart_ptr<Plan> plan = PlanOf(condition);
        ASSERT_TRUE(dynamic_cast<PNode_Field_Value*>(plan->get_Root().get()));
        EXPECT_EQ(plan->get_Root()->IsIndexed(), indexed);
        smart_ptr<Node_Explain> explain = make_counted<Node_Explain>();
        EXPECT_EQ(ItemsOf(plan->Execute(explain)), found);
        // The same plan runs again without an explain node, so the answer may not depend on
        // whether explaining is asked for.
        EXPECT_EQ(ItemsOf(plan->Execute(nullptr)), found);
        // Items are counted from 1, so this is the first line the run added.
        const auto& line = explain->get_Children()->get_Item(1);
        EXPECT_EQ(line->what, String("Field"));
        EXPECT_EQ(line->name, field->get_Name());
        EXPECT_EQ(line->action, String(field == v ? "FindValue(30)" : "FindValue(2)"));
        EXPECT_EQ(line->rows, 1u);
        EXPECT_EQ(line->indexed, indexed);
    }
    // Inequality with a constant has a leaf class of its own rather than a negated
    // PNode_Field_Value.
    EXPECT_TRUE(dynamic_cast<PNode_Field_NotValue*>(PlanOf(Cmp(kPredNotEqual, Field(v), Int(7)))->get_Root().get()));
}

TEST_F(PlanerTest, ComparisonsNoLeafServesAreScanned) {
    const smart_ptr<I_ENode> conditions[] = {
        Cmp(kPredEqual, Field(v), Field(pid)),                  // two fields
        Cmp(kPredEqual, Int(10), Field(v)),                     // the constant on the left
        Cmp(kPredEqual, Field(v), make_counted<ENode_Null>()),  // NULL gives no value
        Cmp(kPredStarEqual, Field(v), Int(10)),                 // an outer-join marker
    };
    for (const auto& condition : conditions) {
        smart_ptr<Plan> plan = PlanOf(condition);
        auto* scan = dynamic_cast<PNode_Scan*>(plan->get_Root().get());
        ASSERT_TRUE(scan) << Shape(plan);
        // Compares pointers, not contents: the scan has to hold the very predicate node of the
        // condition tree, not a rebuilt equivalent.
        EXPECT_EQ(scan->get_Condition().get(), AsPredicate(condition.get()));
        // These conditions differ in what they select, for example record 1 for 10 = v and nothing
        // for v = pid, so the expected list comes from evaluation instead of being written out.
        EXPECT_EQ(ItemsOf(plan->Execute(nullptr)), Evaluated(condition)) << Shape(plan);
    }
}

TEST_F(PlanerTest, ATextThatSpellsNoNumberIsNoValueOfANumberColumn) {
    // The throw comes while the comparison is being built, before there is anything to plan, so a
    // bad text constant cannot reach the Planer by this way.
    EXPECT_THROW(Cmp(kPredNotEqual, Field(v), make_counted<ENode_Str>(String("ten"))), xValueError);
}

TEST_F(PlanerTest, AScanExplainsItselfAndDumpsItsCondition) {
    const smart_ptr<I_ENode> condition = Cmp(kPredGreater, Field(v), Field(pid));
    smart_ptr<Plan> plan = PlanOf(condition);
    smart_ptr<Node_Explain> explain = make_counted<Node_Explain>();
    // 10 > 1, 20 > 2 and 30 > 1 hold. Records 2 and 4 have a NULL on one side, so the comparison
    // is UNKNOWN there.
    EXPECT_EQ(ItemsOf(plan->Execute(explain)), (RecIDs{1, 3, 5}));
    const auto& line = explain->get_Children()->get_Item(1);
    EXPECT_EQ(line->what, String("EXPR"));
    EXPECT_TRUE(line->name.isEmpty());
    EXPECT_EQ(line->action, String("Scan of column"));
    EXPECT_EQ(line->rows, 3u);
    // rfind with position 0 tests for a prefix. The dump of the operands that follows the
    // comparison's name is left open.
    EXPECT_EQ(Shape(plan).rfind("PNode_Scan\n    Greater_Int", 0), 0u) << Shape(plan);
    // No record in question: no set.
    EXPECT_FALSE(plan->get_Root()->Execute(make_counted<BitSet>(8), nullptr));
    // Records in question, none matching: an empty set.
    smart_ptr<BitSet> none = plan->get_Root()->Execute(SetOf(8, {2, 4}), nullptr);
    // The null check has to come first, both because the next line dereferences the set and
    // because a null set and an empty one are different answers here. Comparing record lists alone
    // would not pin down which of the two came back.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->get_IsEmpty());
}

TEST_F(PlanerTest, NegationsLeaveOutRecordsOnWhichTheirOperandIsUnknown) {
    const smart_ptr<I_ENode> conditions[] = {
        Logic(kPredNot, {Cmp(kPredEqual, Field(v), Int(10))}),
        Logic(kPredNot, {Cmp(kPredEqual, Field(pid), Int(1))}),
        Logic(kPredNot, {Cmp(kPredLess, Field(v), Field(pid))}),
        Logic(kPredNot, {Logic(kPredAnd, {Cmp(kPredEqual, Field(pid), Int(1)), Cmp(kPredEqual, Field(v), Int(10))})}),
        Logic(kPredNot, {Logic(kPredOr, {Cmp(kPredEqual, Field(pid), Int(2)), Cmp(kPredEqual, Field(v), Int(10))})}),
        Logic(kPredNot, {Logic(kPredNot, {Cmp(kPredEqual, Field(v), Int(20))})}),
    };
    // The list covers an unindexed leaf, an indexed leaf, a scan, an AND, an OR and a double
    // negation, as each kind of node has to tell FALSE from UNKNOWN in its own way. A plain
    // complement of the TRUE records would wrongly add record 2 to the first condition, where v is
    // NULL.
    for (const auto& condition : conditions) EXPECT_EQ(Searched(condition), Evaluated(condition));
    EXPECT_EQ(Searched(conditions[0]), (RecIDs{3, 4, 5}));
    // NOT (pid = 2 OR v = 10): records 1 and 3 make the OR TRUE. Record 2 gives FALSE OR UNKNOWN
    // and record 4 gives UNKNOWN OR FALSE, so both are UNKNOWN. On record 5 both operands are
    // FALSE, and it alone is selected.
    EXPECT_EQ(Searched(conditions[4]), (RecIDs{5}));
}

TEST_F(PlanerTest, AnOrOverSeveralFieldsCanBePlannedAgainAndAgain) {
    const smart_ptr<I_ENode> condition = Logic(
        kPredOr,
        {Cmp(kPredEqual, Field(v), Int(20)), Cmp(kPredEqual, Field(pid), Int(1)), Cmp(kPredEqual, Field(v), Int(7))});
    smart_ptr<Query> query = make_counted<Query>(smart_ptr<I_Table>(child), condition, false);
    EXPECT_EQ(ItemsOf(query->Execute(nullptr)), (RecIDs{1, 2, 3, 4, 5}));
    // Grouping operands by field belongs to the plan and must leave the condition tree as it was.
    // If planning merged or moved the operands, this count would change and the second planning
    // below would start from a different tree.
    EXPECT_EQ(condition->get_ChildCount(), 3u);
    // Setting the same expression again discards the cached plan, so the next Execute plans the
    // same tree a second time.
    query->put_Expression(condition);
    EXPECT_EQ(ItemsOf(query->Execute(nullptr)), (RecIDs{1, 2, 3, 4, 5}));
    EXPECT_EQ(Searched(condition), Evaluated(condition));
    // Each field's operands form one group, in the order of their first appearance.
    EXPECT_EQ(Shape(PlanOf(condition)), "PNode_Or\n    PNode_Field_AV\n    PNode_Field_Value\n");

    // The operands that read no single field are planned alone where the first of them stands.
    const smart_ptr<I_ENode> mixed =
        Logic(kPredOr, {Cmp(kPredEqual, Field(v), Int(10)), Cmp(kPredEqual, Field(v), Field(pid)),
                        Cmp(kPredEqual, Field(pid), Int(2)), Cmp(kPredEqual, Field(v), Int(7)),
                        Cmp(kPredGreater, Field(pid), Field(v))});
    std::vector<std::string> operands;
    std::istringstream lines(Shape(PlanOf(mixed)));
    // Keeps the lines indented by exactly four spaces, which are the direct operands of the OR. A
    // scan dumps its condition one level deeper, and those lines would otherwise be mixed in with
    // the operands.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("    ", 0) == 0 && line[4] != ' ') operands.push_back(line.substr(4));
    // v = 10 and v = 7 merge into one node at the place of the first. The two field-to-field
    // comparisons become two scans at the place of v = pid, which moves the second of them ahead
    // of the pid leaf although it was written last.
    EXPECT_EQ(operands, (std::vector<std::string>{"PNode_Field_AV", "PNode_Scan", "PNode_Scan", "PNode_Field_Value"}));
    EXPECT_EQ(Searched(mixed), Evaluated(mixed));
}

TEST_F(PlanerTest, APointedFieldIsSearchedInItsTableAndMappedBack) {
    const smart_ptr<I_ENode> equal = Cmp(kPredEqual, PointedId(), Int(1));
    smart_ptr<Plan> plan = PlanOf(equal);
    auto* point = dynamic_cast<PNode_Field_Point*>(plan->get_Root().get());
    ASSERT_TRUE(point);
    // The inner node is an ordinary value leaf, but it searches parent. It finds parent 1, and the
    // outer node turns that into the children pointing there: 1, 2 and 5.
    EXPECT_TRUE(dynamic_cast<PNode_Field_Value*>(point->get_Inner().get()));
    smart_ptr<Node_Explain> explain = make_counted<Node_Explain>();
    EXPECT_EQ(ItemsOf(plan->Execute(explain)), (RecIDs{1, 2, 5}));
    const auto& line = explain->get_Children()->get_Item(1);
    EXPECT_EQ(line->name, String("id"));
    EXPECT_EQ(line->action, String("FindRanges"));
    EXPECT_FALSE(line->indexed);
    // The selection is in child records, not in parent records. Of 2 and 3 only child 2 points to
    // parent 1.
    EXPECT_EQ(ItemsOf(plan->get_Root()->Execute(SetOf(8, {2, 3}), nullptr)), (RecIDs{2}));
    // Nothing found in the target table: no set.
    EXPECT_FALSE(PlanOf(Cmp(kPredEqual, PointedId(), Int(9)))->Execute(nullptr));
    // Child 4 points nowhere: neither the leaf nor its negation selects it.
    EXPECT_EQ(Searched(Cmp(kPredNotEqual, PointedId(), Int(1))), (RecIDs{3}));
    EXPECT_EQ(Searched(Logic(kPredNot, {equal})), (RecIDs{3}));
}

TEST_F(PlanerTest, AQueryPlansOnceUntilItsConditionChanges) {
    smart_ptr<Query> query = make_counted<Query>(smart_ptr<I_Table>(child), Cmp(kPredEqual, Field(pid), Int(1)), true);
    smart_ptr<Node_Explain> explain = make_counted<Node_Explain>();
    EXPECT_EQ(ItemsOf(query->Execute(explain)), (RecIDs{1, 2, 5}));
    // Holding the first plan in a smart pointer keeps it alive, so the comparison below cannot
    // succeed by a new plan being created at the freed address of the old one.
    const smart_ptr<Plan> first = query->get_Plan();
    EXPECT_EQ(ItemsOf(query->Execute(nullptr)), (RecIDs{1, 2, 5}));
    EXPECT_EQ(query->get_Plan(), first);
    const auto& line = explain->get_Children()->get_Item(1);
    EXPECT_EQ(line->what, String("Table"));
    EXPECT_EQ(line->name, String("child"));
    EXPECT_EQ(line->action, String("resolve WHERE statement"));
    EXPECT_EQ(line->rows, 3u);
    ASSERT_TRUE(line->get_Children());
    // The query adds the Table line itself and nests the lines of the plan's nodes below it. Plans
    // executed directly, as in the tests above, have the node's line at the top level.
    EXPECT_EQ(line->get_Children()->get_Item(1)->what, String("Field"));

    query->put_Expression(Cmp(kPredEqual, Field(v), Int(99)));
    // The old plan is dropped as soon as the expression is set, while the new one is made by the
    // next Execute.
    EXPECT_FALSE(query->get_Plan());
    smart_ptr<Node_Explain> again = make_counted<Node_Explain>();
    // No v is 99, so the result is a null set. The explain line must still report a known count of
    // 0, which rowsKnown tells apart from a count that was not filled in.
    EXPECT_FALSE(query->Execute(again));
    EXPECT_TRUE(again->get_Children()->get_Item(1)->rowsKnown);
    EXPECT_EQ(again->get_Children()->get_Item(1)->rows, 0u);

    // A condition that is no predicate has no plan.
    query->put_Expression(Field(v));
    // put_Expression accepts the bare field, and the error surfaces when Execute has to plan it.
    // The next case shows that a bare field is refused as an operand of an AND as well.
    EXPECT_EQ(CodeOf([&] { query->Execute(nullptr); }), err::kNullArgument);
    query->put_Expression(Logic(kPredAnd, {Cmp(kPredEqual, Field(v), Int(1)), Field(v)}));
    EXPECT_EQ(CodeOf([&] { query->Execute(nullptr); }), err::kNullArgument);
}

TEST_F(PlanerTest, DeletedRecordsAreNeverFound) {
    // Record 5 has pid = 1 and v = 30, so it would satisfy each of the four conditions if it were
    // still there. They reach it by different ways: the index, a range, a negation and the
    // selection of the whole table.
    child->DeleteRecord(5);
    for (const smart_ptr<I_ENode>& condition :
         {Cmp(kPredEqual, Field(pid), Int(1)), Cmp(kPredGreater, Field(v), Int(0)),
          Logic(kPredNot, {Cmp(kPredEqual, Field(v), Int(10))}),
          smart_ptr<I_ENode>(make_counted<ENode_Truth_Value>(ENode_Truth_Value::kTrue))}) {
        const RecIDs found = Searched(condition);
        // Checked apart from the comparison with Evaluated, because that one walks
        // SelectAllRecords. If the deleted record were still listed there, both sides could agree
        // on a wrong answer.
        EXPECT_EQ(std::count(found.begin(), found.end(), 5u), 0);
        EXPECT_EQ(found, Evaluated(condition));
    }
}

TEST_F(PlanerTest, AnAndOfAnIndexedAndAnUnindexedOperandExplainsTheIndexedPartFirst) {
    const smart_ptr<I_ENode> condition =
        Logic(kPredAnd, {Cmp(kPredGreater, Field(v), Int(15)), Cmp(kPredEqual, Field(pid), Int(1))});
    smart_ptr<Query> query = make_counted<Query>(smart_ptr<I_Table>(child), condition, false);
    smart_ptr<Node_Explain> explain = make_counted<Node_Explain>();
    EXPECT_EQ(ItemsOf(query->Execute(explain)), (RecIDs{5}));
    // The outer line is the query's Table line, and the AND line is nested inside it.
    const auto& andLine = explain->get_Children()->get_Item(1)->get_Children()->get_Item(1);
    EXPECT_EQ(andLine->name, String("AND"));
    ASSERT_EQ(andLine->get_Children()->get_Count(), 2u);
    const auto& indexed = andLine->get_Children()->get_Item(1);
    const auto& unindexed = andLine->get_Children()->get_Item(2);
    EXPECT_EQ(indexed->action, String("AND Indexed operands"));
    EXPECT_EQ(indexed->rows, 3u);
    EXPECT_EQ(indexed->get_Children()->get_Item(1)->name, String("pid"));
    EXPECT_EQ(unindexed->action, String("AND Non-Indexed operands"));
    // On its own v > 15 finds two records, 3 and 5. The count of 1 shows that the unindexed part
    // ran on the selection {1, 2, 5} left by the indexed part, although it is written first in the
    // condition.
    EXPECT_EQ(unindexed->rows, 1u);
    EXPECT_EQ(unindexed->get_Children()->get_Item(1)->name, String("v"));
    EXPECT_EQ(unindexed->get_Children()->get_Item(1)->action, String("FindRange (15, )"));
    EXPECT_EQ(andLine->rows, 1u);
}

TEST_F(PlanerTest, TheNullLeafAsksTheFieldAndItsNegationIsThePlainComplement) {
    smart_ptr<Plan> plan = make_counted<Plan>(smart_ptr<I_Table>(child));
    // The same leaf class serves IS NULL and IS NOT NULL. The test is TRUE or FALSE on each record
    // and not UNKNOWN, so negating either form yields exactly the records of the other.
    for (const bool negated : {false, true}) {
        auto leaf = make_counted<PNode_Field_IsNull>(plan.get(), v, negated);
        smart_ptr<Node_Explain> explain = make_counted<Node_Explain>();
        const RecIDs nulls{2}, others{1, 3, 4, 5};
        EXPECT_EQ(ItemsOf(leaf->Execute(nullptr, explain)), negated ? others : nulls);
        EXPECT_EQ(explain->get_Children()->get_Item(1)->action, String(negated ? "FindNotNulls" : "FindNulls"));
        // With records 2 and 3 in question, the answer is cut to that selection: 2 is the NULL and
        // 3 is not.
        EXPECT_EQ(ItemsOf(leaf->Execute(SetOf(8, {2, 3}), nullptr)), negated ? RecIDs{3} : RecIDs{2});
        auto negation = make_counted<PNode_Not>(plan.get(), leaf);
        EXPECT_EQ(ItemsOf(negation->Execute(nullptr, nullptr)), negated ? nulls : others);
        EXPECT_EQ(DumpOf(*leaf), "PNode_Field_IsNull\n");
    }
    // No record is NULL: no set.
    EXPECT_FALSE(make_counted<PNode_Field_IsNull>(plan.get(), id, false)->Execute(nullptr, nullptr));
}

TEST_F(PlanerTest, AJoinScanPutsTheTableOnEachRowAndReadsTheCurrentRecord) {
    smart_ptr<Plan> plan = make_counted<Plan>(smart_ptr<I_Table>(child));
    const smart_ptr<I_ENode> condition = Cmp(kPredGreater, Field(v), Int(15));
    // The scan is built by hand, since v > 15 is otherwise planned as a range leaf, as the AND
    // test above shows. The last argument asks for the join form of the scan, which has its own
    // explain text.
    auto scan = make_counted<PNode_Scan>(plan.get(), smart_ptr<ENode_Pred>(AsPredicate(condition.get())), true);
    smart_ptr<Node_Explain> explain = make_counted<Node_Explain>();
    EXPECT_EQ(ItemsOf(scan->Execute(nullptr, explain)), (RecIDs{3, 5}));
    EXPECT_EQ(explain->get_Children()->get_Item(1)->action,
              String("Scan of Join Table on condition(s) which could not be resolved before join"));
    // The scan moves the table's current record as it goes and leaves it on 5, the last one it
    // read. Callers that rely on the current record have to expect this.
    EXPECT_EQ(child->get_RecID(), 5u);
    // FALSE on 1 and 4; UNKNOWN on 2.
    EXPECT_EQ(ItemsOf(scan->ExecuteFalse(nullptr)), (RecIDs{1, 4}));
}

TEST_F(PlanerTest, AConstantTheFieldCannotHoldExactlyIsScanned) {
    const smart_ptr<I_FieldEx> day = child->AddFieldEx(String("day"), kTypeDate, kFieldNullable, nullptr);
    const smart_ptr<I_FieldEx> real = child->AddFieldEx(String("real"), kTypeFloat, kFieldNullable, nullptr);
    const smart_ptr<I_FieldEx> small = child->AddFieldEx(String("small"), kTypeByte, kFieldNullable, nullptr);
    for (RecID rec = 1; rec <= 5; ++rec) {
        // The record is made current before its fields are changed, and UpdateRecord follows once
        // the three new values are in place.
        child->put_RecID(rec);
        day->get_ValueForChange(kKeepOldValue)->put_String(String(rec == 2 ? "2020-01-02" : "2020-01-01"));
        real->get_ValueForChange(kKeepOldValue)->put_Double(0.5);
        // 44 is what remains of 300 when it is cut to eight bits (300 - 256), and also of 44.5
        // when the fraction is dropped. If a constant were narrowed to the column's type before
        // the search, those cases below would wrongly find all five records.
        small->get_ValueForChange(kKeepOldValue)->put_LLong(44);
        child->UpdateRecord(rec);
    }
    const struct {
        smart_ptr<I_FieldEx> field;
        smart_ptr<I_ENode> constant;
        bool leaf;
        RecIDs found;  // by the leaf
    } cases[] = {
        {day, make_counted<ENode_DateTime>(std::string("2020-01-02 10:00:00"), Database()), false, {}},
        {day, make_counted<ENode_DateTime>(std::string("2020-01-02 00:00:00"), Database()), true, {2}},
        {day, make_counted<ENode_Date>(std::string("2020-01-02"), Database()), true, {2}},
        {real, make_counted<ENode_Double>(0.1), false, {}},
        {real, make_counted<ENode_Double>(0.5), true, {1, 2, 3, 4, 5}},
        // Integer fields take numbers by their true value: 300 and 1.5 equal no Byte.
        {small, Int(300), true, {}},
        {small, make_counted<ENode_Double>(44.5), true, {}},
        {small, make_counted<ENode_Double>(44.0), true, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        smart_ptr<Plan> plan = PlanOf(Cmp(kPredEqual, Field(c.field), c.constant));
        const std::string text = c.constant->get_String(0, kNoLengthLimit).value_or(String()).toUTF8();
        const bool leaf = dynamic_cast<PNode_Field_Value*>(plan->get_Root().get()) != nullptr;
        EXPECT_EQ(leaf, c.leaf) << Shape(plan) << text;
        // The found list applies to leaves alone. For the scanned cases it is an empty filler, not
        // an expectation.
        if (leaf) {
            EXPECT_EQ(ItemsOf(plan->Execute(nullptr)), c.found) << text;
        }
    }
}

TEST_F(PlanerTest, IsNullIsPlannedAsOneNullLeafOverAFieldOrAPointedField) {
    const auto isNull = [](smart_ptr<I_ENode> x, bool isNot) { return make_counted<ENode_Pred_IsNull>(x, isNot); };
    for (const bool isNot : {false, true}) {
        smart_ptr<Plan> plan = PlanOf(isNull(Field(v), isNot));
        auto* leaf = dynamic_cast<PNode_Field_IsNull*>(plan->get_Root().get());
        ASSERT_TRUE(leaf);
        EXPECT_EQ(leaf->get_Negated(), isNot);
        EXPECT_EQ(ItemsOf(plan->Execute(nullptr)), isNot ? (RecIDs{1, 3, 4, 5}) : (RecIDs{2}));
    }
    // NOT (v IS NOT NULL) selects the NULLs.
    EXPECT_EQ(Searched(Logic(kPredNot, {isNull(Field(v), true)})), (RecIDs{2}));
    // A pointed field: the records pointing to a target whose value is (not) NULL, and child 4,
    // which points nowhere and reads NULL, as each record read on its own shows. No child
    // points to parent 3, whose name is NULL.
    const smart_ptr<I_ENode> name = ResolvePointed(smart_ptr<I_Field>(ptr), "name", kAliasNone);
    smart_ptr<Plan> plan = PlanOf(isNull(name, false));
    // For an equality the pointing node leaves out child 4, but for IS NULL it has to add it: no
    // target record maps back to a child that points nowhere.
    ASSERT_TRUE(dynamic_cast<PNode_Field_Point*>(plan->get_Root().get()));
    EXPECT_EQ(ItemsOf(plan->Execute(nullptr)), (RecIDs{4}));
    EXPECT_EQ(Searched(isNull(name, false)), Evaluated(isNull(name, false)));
    EXPECT_EQ(Searched(isNull(name, true)), (RecIDs{1, 2, 3, 5}));
    EXPECT_EQ(Searched(Logic(kPredNot, {isNull(name, false)})), (RecIDs{1, 2, 3, 5}));
    EXPECT_EQ(Searched(Logic(kPredNot, {isNull(name, true)})), (RecIDs{4}));
    // An operand that is no field is scanned.
    for (const smart_ptr<I_ENode> condition :
         {isNull(Logic(kPredAnd, {Cmp(kPredEqual, Field(v), Int(1)), Cmp(kPredEqual, Field(v), Int(2))}), false),
          isNull(Cmp(kPredEqual, Field(v), Field(pid)), true)}) {
        // The operands here are predicates, so there is no column whose NULLs could be looked up,
        // and the test has to be evaluated on each record.
        EXPECT_TRUE(dynamic_cast<PNode_Scan*>(PlanOf(condition)->get_Root().get()));
        EXPECT_EQ(Searched(condition), Evaluated(condition));
    }
}

TEST_F(PlanerTest, APointedFieldOfASelfLinkMapsTargetsBackToTheRecordsPointingAtThem) {
    // node: up = nowhere, 1, 1, 2; w = 100, 200, 300, 400.
    const smart_ptr<I_ENode> upW = ResolvePointed(smart_ptr<I_Field>(up), "w", kAliasNone);
    const smart_ptr<I_ENode> conditions[] = {Cmp(kPredEqual, upW, Int(100)), Cmp(kPredNotEqual, upW, Int(100)),
                                             Logic(kPredNot, {Cmp(kPredEqual, upW, Int(200))})};
    // For <> 100 the inner search finds nodes 2, 3 and 4, and of these only node 2 is pointed to,
    // by record 4. Since both sides are the same table, an answer that was not mapped back would
    // still look like plausible record numbers. Record 1 points nowhere, so NOT (= 200) leaves it
    // out.
    const RecIDs expected[] = {{2, 3}, {4}, {2, 3}};
    for (size_t i = 0; i < std::size(conditions); ++i) {
        // PlanOf plans over child, so its steps are repeated here for the table node, with the
        // field caches filled before the Planer runs.
        conditions[i]->FindField();
        Planer planer(smart_ptr<I_Table>(node), conditions[i]);
        smart_ptr<Plan> plan = planer.MakePlan();
        EXPECT_EQ(ItemsOf(plan->Execute(nullptr)), expected[i]) << i;
    }
}

}  // namespace
}  // namespace kor::test

namespace kor::test {
namespace {

// A statement kept and run again with new values of its variables searches with each run's
// own values, through the index where one serves.
TEST_F(PlanerTest, AKeptSearchRunsWithTheValuesOfEachRun) {
    const smart_ptr<ENode_Indirect> x = make_counted<ENode_Indirect>();
    const smart_ptr<ENode_Indirect> y = make_counted<ENode_Indirect>();
    const smart_ptr<I_ENode> condition = Logic(kPredOr, {Cmp(kPredEqual, Field(pid), x), Cmp(kPredEqual, Field(v), y)});
    const smart_ptr<Query> query = make_counted<Query>(smart_ptr<I_Table>(child), condition, true);
    const smart_ptr<I_ENode> null = make_counted<ENode_Null>();
    const struct {
        smart_ptr<I_ENode> x, y;
        RecIDs expected;
    } runs[] = {
        {Int(2), Int(7), {3, 4}}, {Int(1), null, {1, 2, 5}}, {null, Int(30), {5}},
        {null, null, {}},         {Int(2), Int(10), {1, 3}},
    };
    for (const auto& run : runs) {
        // The condition tree and the query stay the same and put_Expression is not called, so the
        // new values have to be picked up by Execute itself. A NULL silences its own operand of
        // the OR but not the other: x = 1 with y NULL still finds 1, 2 and 5.
        x->AssignValue(run.x);
        y->AssignValue(run.y);
        EXPECT_EQ(ItemsOf(query->Execute(nullptr)), run.expected);
    }
    ASSERT_TRUE(query->get_Plan()->get_ReadsRunValues());
    // With both values set, each operand is one leaf of its field.
    const std::string shape = Shape(query->get_Plan());
    // The plan looked at is the one left by the last run, x = 2 and y = 10. That run has to stay
    // one with two real values for this check to hold its meaning.
    EXPECT_EQ(shape.find("PNode_Scan"), std::string::npos) << shape;
}

}  // namespace
}  // namespace kor::test
