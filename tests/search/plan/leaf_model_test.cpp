/*
 * Tests planned search conditions against one another instead of against written results. Check
 * seeds the generator, lets Condition draw a tree over one pair of columns, then seeds it with the
 * same number and draws the tree again over the other pair. Condition takes its leaves from
 * NumberLeaf and TextLeaf, which get their constants from Number, Text and Day. They all draw
 * through Pick from one shared generator, so both passes must make the same draws in the same
 * order. Evaluated then gives the record list that the planned runs have to equal.
 */
#include <gtest/gtest.h>

#include <unicode/ucol.h>

#include <random>

#include "expressions/functions/measures/string_measures.h"
#include "expressions/functions/strings/slicing_functions.h"
#include "kshared/text/text_services.h"
#include "search/plan/leaf_fixture.h"
#include "search/predicates/like_predicate.h"
#include "search/predicates/logical_predicates.h"
#include "search/predicates/set_predicates.h"

namespace kor::test {
namespace {

// Random conditions of the kinds that range, list and pattern leaves answer, with NULL
// constants, bounds of every order, numbers that no Byte holds and patterns that do not
// compile, nested in NOT, AND and OR. Each is planned over the indexed columns (n, s), planned
// again over their unindexed twins (u, w), and evaluated record by record; all three must
// select the same records.
class LeafModel : public LeafTest {
protected:
    // The pair of columns that one whole tree reads. Check fills it as {n, s} and then {u, w}, so
    // the order of the two members matters.
    struct Columns {
        smart_ptr<I_FieldEx> number;
        smart_ptr<I_FieldEx> text;
    };

    smart_ptr<I_ENode> Number() {
        switch (Pick(8)) {
            case 0:
                return make_counted<NullConstant>();
            case 1:
                // Halves from -2 to 9.5: a draw of 0 gives 0 / 2 - 2 = -2, and a draw of 23 gives
                // 11.5 - 2 = 9.5.
                return Dbl(double(Pick(24)) / 2 - 2);
            case 2:
                return Int(300);
            default:
                return Int(i64(Pick(16)) - 5);
        }
    }
    smart_ptr<I_ENode> Text() {
        static const char* const texts[] = {"ab", "abc", "b", "c", "ABC", "zz", "ab%c", "abcdefghijkl"};
        if (Pick(10) == 0) return make_counted<NullConstant>(kDataString);
        return Str(texts[Pick(std::size(texts))]);
    }
    static smart_ptr<ArrayOfSmartPtrs<I_ENode>> List(std::initializer_list<smart_ptr<I_ENode>> nodes) {
        smart_ptr<ArrayOfSmartPtrs<I_ENode>> list = new ArrayOfSmartPtrs<I_ENode>();
        for (const smart_ptr<I_ENode>& node : nodes) list->AddItem(node);
        return list;
    }

    // A day of January 2020 as a date, or at ten o'clock as a date-time.
    smart_ptr<I_ENode> Day() {
        // Pick(9) gives 0 to 8, so the day is 1 to 9 and a single digit completes the text.
        const std::string day = "2020-01-0" + std::to_string(1 + Pick(9));
        if (Pick(2) == 0) return make_counted<ENode_Date>(day, Db());
        return make_counted<ENode_DateTime>(day + " 10:00:00", Db());
    }

    smart_ptr<I_ENode> NumberLeaf(const Columns& c) {
        // Drawn before the kind of leaf is chosen, also for the plain comparisons that do not use
        // it. Moving the draw changes the condition that each seed stands for.
        const bool isNot = Pick(3) == 0;
        switch (Pick(5)) {
            case 3:
                // The date leaves read dt whatever columns c names, so they are the same in both
                // trees.
                if (Pick(2) == 0) return make_counted<ENode_Pred_Between>(F(dt), Day(), Day(), isNot);
                return Cmp(F(dt), EPredKind(1 + Pick(6)), Day());
            case 0:
                return make_counted<ENode_Pred_Between>(F(c.number), Number(), Number(), isNot);
            case 1: {
                smart_ptr<ArrayOfSmartPtrs<I_ENode>> values = List({Number()});
                // One value is in the list already and up to three more follow, so IN gets one to
                // four values and never an empty list.
                for (u32 i = Pick(4); i > 0; --i) values->AddItem(Number());
                return make_counted<ENode_Pred_In>(F(c.number), values, isNot);
            }
            default:
                return Cmp(F(Pick(6) == 0 ? b : c.number), EPredKind(1 + Pick(6)), Number());
        }
    }
    smart_ptr<I_ENode> TextLeaf(const Columns& c) {
        static const char* const patterns[] = {"ab%", "%c", "_b%", "ab\\%c", "%", "a_c"};
        static const char* const expressions[] = {"^ab", "c$", "b|a", "b+", "^$"};
        const bool isNot = Pick(3) == 0;
        switch (Pick(8)) {
            case 6:
                return make_counted<ENode_Pred_Between>(F(c.text), Text(), Text(), isNot);
            case 7:
                return make_counted<ENode_Pred_In>(F(c.text), List({Text(), Text()}), isNot);
            case 0:
                return make_counted<ENode_Pred_Like>(F(c.text), Str(patterns[Pick(std::size(patterns))]), nullptr,
                                                     isNot);
            case 1:
                return make_counted<ENode_Pred_RegEx>(F(c.text), Str(expressions[Pick(std::size(expressions))]), isNot);
            case 2:
            case 3: {
                smart_ptr<ENode_Func> edge;
                if (Pick(2) == 0)
                    edge = make_counted<ENode_Func_Left>();
                else
                    edge = make_counted<ENode_Func_Right>();
                edge->AddArgument(F(c.text));
                // The count is 0 to 4 and independent of the text drawn next to it, so it
                // sometimes equals the text's length, as 3 does for abc, and often does not.
                edge->AddArgument(Int(i64(Pick(5))));
                return Cmp(edge, kPredEqual, Text());
            }
            case 4:
                return Cmp(make_counted<ENode_Func_Locate>(Text(), F(c.text)), kPredNotEqual,
                           Int(Pick(4) == 0 ? 1 : 0));
            default:
                return Cmp(F(c.text), EPredKind(1 + Pick(6)), Text());
        }
    }
    smart_ptr<I_ENode> Condition(const Columns& c, int depth) {
        // At depth 0 the shape is 3 or 4, a leaf, which ends the recursion. Check starts at depth
        // 2, so a tree has at most two operators above a leaf and at most four leaves.
        const u32 shape = depth == 0 ? 3 + Pick(2) : Pick(5);
        switch (shape) {
            case 0:
                return make_counted<ENode_Pred_Not>(Condition(c, depth - 1));
            case 1:
                return make_counted<ENode_Pred_Or>(List({Condition(c, depth - 1), Condition(c, depth - 1)}));
            case 2:
                return make_counted<ENode_Pred_And>(List({Condition(c, depth - 1), Condition(c, depth - 1)}));
            case 3:
                return NumberLeaf(c);
            default:
                return TextLeaf(c);
        }
    }

    // Plans and evaluates the conditions of `seeds` seeds.
    void Check(u32 seeds);

    // Both bounds of the distribution are inclusive, hence n - 1. n must be at least 1, since 0 -
    // 1 wraps round to the largest size_t.
    u32 Pick(size_t n) { return u32(std::uniform_int_distribution<size_t>(0, n - 1)(random)); }

    std::mt19937 random;
};

std::vector<RecID> Evaluated(I_ENode& condition) {
    std::vector<RecID> records;
    for (RecID rec = 1; rec <= LeafTest::kRecords; ++rec) {
        if (LeafTest::Deleted(rec)) continue;
        // IsNull takes no record number, so it is asked after get_Long has evaluated this record.
        // A record counts only when the condition is true, not when it is UNKNOWN.
        const i32 truth = condition.get_Long(rec);
        if (truth != 0 && !condition.IsNull()) records.push_back(rec);
    }
    return records;
}

TEST_F(LeafModel, PlannedIndexedUnindexedAndRecordByRecordAnswersAgree) { Check(1000); }

TEST_F(LeafModel, AgreeAlsoUnderACollationThatIgnoresCase) {
    // Both text columns must get the same collation before a condition is built; otherwise the two
    // trees would compare by different rules.
    for (const smart_ptr<I_FieldEx>& field : {s, w})
        query_interface<I_Localizable>(field)->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
    Check(600);
}

void LeafModel::Check(u32 seeds) {
    for (u32 seed = 1; seed <= seeds; ++seed) {
        random.seed(seed);
        const smart_ptr<I_ENode> indexed = Condition({n, s}, 2);
        // Seeding again with the same number repeats the draws, so this tree differs from the
        // first only in its columns.
        random.seed(seed);
        const smart_ptr<I_ENode> unindexed = Condition({u, w}, 2);
        // Prepared as a statement prepares its conditions: LIKE and LOCATE take the text
        // field's collation.
        indexed->Prepare(nullptr);
        unindexed->Prepare(nullptr);
        const std::vector<RecID> expected = Evaluated(*indexed);
        const Outcome planned = Run(indexed);
        // A failed ASSERT leaves Check at once, so the seed in the message is the first that
        // disagrees.
        ASSERT_EQ(planned.found, expected) << "seed " << seed << ": " << planned.plan;
        ASSERT_EQ(Run(unindexed).found, expected) << "seed " << seed;
        ASSERT_EQ(Evaluated(*unindexed), expected) << "seed " << seed;
    }
}

}  // namespace
}  // namespace kor::test
