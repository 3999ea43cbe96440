/*
 * Tests how AND, OR, NOT and the constant nodes combine the record sets of their operands. The
 * operands are mostly FixedLeaf nodes with answers written in the test; they note each selection
 * they are handed in seen and their names in the shared log. Execute gives the records where a
 * node is true and ExecuteFalse those where it is false, and a null pointer means that there are
 * none. A null selection means all records, which are 1 to 5 here.
 */
#include <gtest/gtest.h>

#include "search/plan/plan_fixture.h"

namespace kor::test {
namespace {

using Seen = std::vector<std::optional<RecIDs>>;

class LogicalNodesTest : public PlanTest {
protected:
    LogicalNodesTest() : plan(make_counted<Plan>(smart_ptr<I_Table>(child))) {}

    // A record in neither answer nor falseOnes is UNKNOWN to the leaf. Tests that negate a leaf
    // must therefore name its false records, or the negation finds none. The leaf writes to log
    // through a pointer, so it must not outlive the fixture.
    smart_ptr<FixedLeaf> Leaf(RecIDs answer, bool indexed, RecIDs falseOnes = {}, std::string name = {}) {
        return make_counted<FixedLeaf>(plan.get(), std::move(answer), indexed, std::move(falseOnes), &log,
                                       std::move(name));
    }
    // Operands are added in the order of the list, which the tests on running order rely on.
    template <class Node>
    smart_ptr<Node> Over(std::initializer_list<smart_ptr<PNode>> operands) {
        smart_ptr<Node> node = make_counted<Node>(plan.get());
        for (const auto& operand : operands) node->AddOperand(operand);
        return node;
    }

    // Nodes are given a bare pointer to the plan, so the fixture holds it while a test uses them.
    smart_ptr<Plan> plan;
    std::vector<std::string> log;
};

TEST_F(LogicalNodesTest, IndexedOperandsRunFirstAndTheOrderHoldsOnTheNextRun) {
    auto n1 = Leaf({1, 2, 3, 4, 5}, false, {}, "N1"), i1 = Leaf({1, 2, 3}, true, {}, "I1");
    auto n2 = Leaf({2, 3, 4}, false, {}, "N2"), i2 = Leaf({2, 3, 5}, true, {}, "I2");
    // Within each group the operand added last runs first: I2 before I1, then N2 before N1. A node
    // that turned its list round on every run would log another order the second time.
    auto node = Over<PNode_Pred_And>({n1, i1, n2, i2});
    EXPECT_EQ(ItemsOf(node->Execute(nullptr, nullptr)), (RecIDs{2, 3}));
    EXPECT_EQ(log, (std::vector<std::string>{"I2", "I1", "N2", "N1"}));
    log.clear();
    node->Execute(nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"I2", "I1", "N2", "N1"}));
    // The indexed ones search all records; the others only what is still in question.
    EXPECT_EQ(i1->seen[0], std::nullopt);
    // I2 gives {2, 3, 5} and I1 gives {1, 2, 3}, which leaves 2 and 3. N2 holds on both, so N1 is
    // handed the same two.
    EXPECT_EQ(n2->seen[0], (RecIDs{2, 3}));
    EXPECT_EQ(n1->seen[0], (RecIDs{2, 3}));
}

TEST_F(LogicalNodesTest, AndStopsAtAnIndexedOperandThatFindsNothing) {
    auto unindexed = Leaf({1, 2}, false);
    // The empty indexed operand already settles the AND, so the unindexed one must not run at all.
    auto node = Over<PNode_Pred_And>({unindexed, Leaf({1}, true), Leaf({}, true)});
    smart_ptr<Node_Explain> explain = make_counted<Node_Explain>();
    EXPECT_FALSE(node->Execute(nullptr, explain));
    EXPECT_TRUE(unindexed->seen.empty());
    // Items count from 1. The AND has one line below it, for the indexed operands, and none for
    // the operand that was skipped.
    const auto& line = explain->get_Children()->get_Item(1);
    EXPECT_EQ(line->what, String("Predicate"));
    EXPECT_EQ(line->name, String("AND"));
    EXPECT_TRUE(line->rowsKnown);
    EXPECT_EQ(line->rows, 0u);
    ASSERT_EQ(line->get_Children()->get_Count(), 1u);
    EXPECT_EQ(line->get_Children()->get_Item(1)->action, String("AND Indexed operands"));
    EXPECT_TRUE(line->get_Children()->get_Item(1)->rowsKnown);
}

TEST_F(LogicalNodesTest, AndAndOrKeepWithinTheSelectionAndLeaveItUnchanged) {
    const smart_ptr<BitSet> selection = SetOf(8, {2, 3, 4});
    struct Case {
        bool isAnd;
        std::vector<std::pair<RecIDs, bool>> operands;
        RecIDs expected;
    } cases[] = {
        {true, {{{1, 2, 3}, true}, {{3, 4, 5}, true}}, {3}},
        {true, {{{1, 2, 3}, false}, {{2, 3}, true}}, {2, 3}},
        {false, {{{1, 2}, true}, {{5}, true}}, {2}},
        {false, {{{}, true}, {{1, 4}, false}, {{3}, false}}, {3, 4}},
        {false, {{{2, 5}, true}, {{1, 4}, false}}, {2, 4}},
    };
    // The indexed operands may answer outside the selection, so the node has to cut the result. In
    // the third case {1, 2} and {5} join to {1, 2, 5}, of which the selection {2, 3, 4} leaves 2.
    for (const Case& c : cases) {
        smart_ptr<PNode_Pred> node;
        if (c.isAnd)
            node = make_counted<PNode_Pred_And>(plan.get());
        else
            node = make_counted<PNode_Pred_Or>(plan.get());
        for (const auto& [answer, indexed] : c.operands) node->AddOperand(Leaf(answer, indexed));
        EXPECT_EQ(ItemsOf(node->Execute(selection, nullptr)), c.expected) << c.isAnd << " " << c.expected.size();
        // All cases share this one set, so a node that wrote into it would also spoil the cases
        // after it.
        EXPECT_EQ(ItemsOf(selection), (RecIDs{2, 3, 4}));
    }
}

TEST_F(LogicalNodesTest, OrHandsEachUnindexedOperandWhatNoEarlierOneFound) {
    auto first = Leaf({1, 2}, false), second = Leaf({2, 4}, false), third = Leaf({5}, false);
    // These operands run in the order they were added. After {1, 2} the second is asked about {3,
    // 4, 5}; it adds 4, which leaves {3, 5} for the third.
    auto node = Over<PNode_Pred_Or>({first, second, third});
    EXPECT_EQ(ItemsOf(node->Execute(nullptr, nullptr)), (RecIDs{1, 2, 4, 5}));
    EXPECT_EQ(first->seen, (Seen{std::nullopt}));
    EXPECT_EQ(second->seen, (Seen{RecIDs{3, 4, 5}}));
    EXPECT_EQ(third->seen, (Seen{RecIDs{3, 5}}));
}

TEST_F(LogicalNodesTest, AnOperandAnsweringItsOwnSelectionDoesNotEmptyTheOr) {
    const smart_ptr<BitSet> selection = SetOf(8, {1, 3});
    // PNode_Select_All answers with the very set it was handed. If the OR then took the found
    // records out of that same set to get the rest, it would wipe its own answer.
    auto node = Over<PNode_Pred_Or>({make_counted<PNode_Select_All>(plan.get()), Leaf({1, 3}, false)});
    EXPECT_EQ(ItemsOf(node->Execute(selection, nullptr)), (RecIDs{1, 3}));
    EXPECT_EQ(ItemsOf(selection), (RecIDs{1, 3}));
}

TEST_F(LogicalNodesTest, ConstantsAnswerTheSelectionOrNothing) {
    const smart_ptr<BitSet> selection = SetOf(8, {2, 5});
    auto all = make_counted<PNode_Select_All>(plan.get());
    // The pointers are compared, not the contents: an answer can be the caller's own selection, so
    // changing an answer in place may change the selection too.
    EXPECT_EQ(all->Execute(selection, nullptr).get(), selection.get());
    child->DeleteRecord(3);
    EXPECT_EQ(ItemsOf(all->Execute(nullptr, nullptr)), (RecIDs{1, 2, 4, 5}));
    EXPECT_FALSE(make_counted<PNode_Select_None>(plan.get())->Execute(nullptr, nullptr));
    EXPECT_EQ(DumpOf(*all), "PNode_Select_All\n");
}

TEST_F(LogicalNodesTest, NotSelectsWhereItsOperandIsFalseNeverWhereItIsUnknown) {
    // The operand holds on 1 and 2, fails on 4 and 5, and is UNKNOWN on 3.
    const smart_ptr<BitSet> selection = SetOf(8, {2, 3, 4});
    auto leaf = Leaf({1, 2}, true, {4, 5});
    auto negation = make_counted<PNode_Not>(plan.get(), leaf);
    EXPECT_EQ(ItemsOf(negation->Execute(nullptr, nullptr)), (RecIDs{4, 5}));
    // Of the selected records, 2 is true, 3 is UNKNOWN and 4 is false, so 4 alone remains.
    EXPECT_EQ(ItemsOf(negation->Execute(selection, nullptr)), (RecIDs{4}));
    EXPECT_TRUE(negation->IsIndexed());
    // NOT NOT is the operand again, and NOT over AND and OR follows three-valued logic.
    EXPECT_EQ(ItemsOf(make_counted<PNode_Not>(plan.get(), negation)->Execute(nullptr, nullptr)), (RecIDs{1, 2}));
    auto other = Leaf({2, 4}, false, {1, 3});  // UNKNOWN on 5
    // AND is false where at least one operand is: {4, 5} and {1, 3} together. The UNKNOWN of one
    // operand does not matter where the other is false.
    EXPECT_EQ(
        ItemsOf(make_counted<PNode_Not>(plan.get(), Over<PNode_Pred_And>({leaf, other}))->Execute(nullptr, nullptr)),
        (RecIDs{1, 3, 4, 5}));
    // OR is false only where both operands are, and {4, 5} and {1, 3} have no record in common.
    EXPECT_EQ(
        ItemsOf(make_counted<PNode_Not>(plan.get(), Over<PNode_Pred_Or>({leaf, other}))->Execute(nullptr, nullptr)),
        (RecIDs{}));
    // {1, 3} and {1, 5} share record 1. Record 5 stays out because other is UNKNOWN there.
    EXPECT_EQ(ItemsOf(make_counted<PNode_Not>(plan.get(), Over<PNode_Pred_Or>({other, Leaf({}, false, {1, 5})}))
                          ->Execute(nullptr, nullptr)),
              (RecIDs{1}));
}

TEST_F(LogicalNodesTest, TheNegationOfAConstantUnknownSelectsNothing) {
    // The flag tells a constant UNKNOWN from a constant FALSE. ExecuteFalse keeps them apart:
    // FALSE is false on every record, UNKNOWN on none.
    auto unknown = make_counted<PNode_Select_None>(plan.get(), true);
    auto falseNode = make_counted<PNode_Select_None>(plan.get(), false);
    EXPECT_FALSE(unknown->ExecuteFalse(nullptr));
    EXPECT_EQ(ItemsOf(falseNode->ExecuteFalse(nullptr)), (RecIDs{1, 2, 3, 4, 5}));
    EXPECT_FALSE(make_counted<PNode_Select_All>(plan.get())->ExecuteFalse(nullptr));
}

TEST_F(LogicalNodesTest, OperandListsDumpTheirOperandsOneLevelDeeper) {
    auto node = Over<PNode_Pred_Or>({Over<PNode_Pred_And>({make_counted<PNode_Select_All>(plan.get())}),
                                     make_counted<PNode_Select_None>(plan.get())});
    // A null operand is dropped without an error, so the count stays at 2 and the dump shows no
    // line for it.
    node->AddOperand(nullptr);
    EXPECT_EQ(node->get_OperandCount(), 2u);
    EXPECT_EQ(DumpOf(*node), "PNode_Or\n    PNode_And\n        PNode_Select_All\n    PNode_Select_None\n");
}

}  // namespace
}  // namespace kor::test
