/*
 * Runs one condition at a time through the fixture's planner and checks two things together: which
 * plan leaf was chosen and which records it found. Small builders assemble the predicate tree, Run
 * plans and executes it, and the Outcome carries the plan name, the action text, the explanation,
 * the indexed flag and the records. Expected records are mostly computed by Where from a plain C++
 * lambda over the stored values, so they don't depend on the predicate classes. Many conditions
 * run on both n and u, which the tests treat as holding the same values, with the index on n
 * alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "expressions/current_markers.h"
#include "search/plan/leaf_fixture.h"
#include "search/predicates/logical_predicates.h"
#include "search/predicates/set_predicates.h"

namespace kor::test {
namespace {

using RangeLeaves = LeafTest;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

// Items keep the order and the duplicates of the braces, which the IN tests rely on when they list
// 5 or 3 twice.
smart_ptr<ArrayOfSmartPtrs<I_ENode>> List(std::initializer_list<smart_ptr<I_ENode>> nodes) {
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> list = new ArrayOfSmartPtrs<I_ENode>();
    for (const smart_ptr<I_ENode>& node : nodes) list->AddItem(node);
    return list;
}

// isNot is the node's own NOT IN, which is not the same as wrapping the node in Not(): NOT IN
// leaves out records whose field is NULL, while Not(In(...)) finds them.
smart_ptr<I_ENode> In(smart_ptr<I_ENode> x, std::initializer_list<smart_ptr<I_ENode>> values, bool isNot = false) {
    return make_counted<ENode_Pred_In>(std::move(x), List(values), isNot);
}

// The bounds are passed on as given, so a caller can build a reversed or a NULL bound on purpose.
smart_ptr<I_ENode> Between(smart_ptr<I_ENode> x, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high, bool isNot = false) {
    return make_counted<ENode_Pred_Between>(std::move(x), std::move(low), std::move(high), isNot);
}

smart_ptr<I_ENode> Or(std::initializer_list<smart_ptr<I_ENode>> operands) {
    return make_counted<ENode_Pred_Or>(List(operands));
}

smart_ptr<I_ENode> Not(smart_ptr<I_ENode> operand) { return make_counted<ENode_Pred_Not>(std::move(operand)); }

TEST_F(RangeLeaves, AnswerEachComparisonWithAConstantFromOneRangeOfTheIndexedOrUnindexedField) {
    const struct {
        EPredKind kind;
        std::function<bool(i64)> holds;
        // A round bracket leaves its bound out, a square one takes it in, and an empty side is
        // open: "(, 5]" is x <= 5.
        const char* range;
    } cases[] = {
        {kPredLess, [](i64 x) { return x < 5; }, "FindRange (, 5)"},
        {kPredLessEqual, [](i64 x) { return x <= 5; }, "FindRange (, 5]"},
        {kPredGreaterEqual, [](i64 x) { return x >= 5; }, "FindRange [5, )"},
        {kPredGreater, [](i64 x) { return x > 5; }, "FindRange (5, )"},
    };
    for (const auto& c : cases) {
        // NULL is ruled out before holds is asked, because a comparison with NULL is UNKNOWN and
        // doesn't select the record.
        const auto expected = Where([&](RecID r) { return !IsNullN(r) && c.holds(N(r)); });
        for (const smart_ptr<I_FieldEx>& field : {n, u}) {
            const Outcome outcome = Run(Cmp(F(field), c.kind, Int(5)));
            EXPECT_EQ(outcome.plan, "PNode_Field_Range") << c.range;
            EXPECT_EQ(outcome.found, expected) << c.range;
            EXPECT_EQ(outcome.action, c.range);
            // Plan, action and records must be the same for both fields; this flag alone tells the
            // indexed search from the unindexed one.
            EXPECT_EQ(outcome.indexed, field == n);
        }
    }
}

TEST_F(RangeLeaves, LeaveToTheScanWhatTheirRangeWouldAnswerWrongly) {
    // Ten in the morning rather than midnight matters here: the record dated 2020-01-05 counts as
    // its midnight, so it is below this bound and belongs to the <= result.
    smart_ptr<I_ENode> nightOfTheFifth = make_counted<ENode_DateTime>(std::string("2020-01-05 10:00:00"), Db());
    const struct {
        const char* what;
        smart_ptr<I_ENode> condition;
        std::vector<RecID> expected;
    } cases[] = {
        // b holds the size of n, so only a negative n is below it.
        {"two fields", Cmp(F(n), kPredLess, F(b)), Where([](RecID r) { return !IsNullN(r) && N(r) < 0; })},
        {"a date-time after midnight on a date", Cmp(F(dt), kPredLessEqual, nightOfTheFifth),
         Where([](RecID r) { return !IsNullN(r) && r <= 5; })},
        {"a NULL bound", Cmp(F(n), kPredGreater, make_counted<NullConstant>()), {}},
        {"a function of the field", Cmp(Func({F(n)}), kPredLess, Int(5)),
         Where([](RecID r) { return !IsNullN(r) && N(r) < 5; })},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.condition);
        // Just the start of the plan is checked; the records below show that the scan gives the
        // right answer, which is empty for the NULL bound.
        EXPECT_THAT(outcome.plan, StartsWith("PNode_Scan")) << c.what;
        EXPECT_EQ(outcome.found, c.expected) << c.what;
    }
}

// The clock is not pinned, so the expected records must hold for whatever day the test runs. That
// works because the stored dates lie in the past: the first condition finds each dated record, and
// the second has a low bound later than its high bound and finds nothing.
TEST_F(RangeLeaves, SearchTheClockWithItsValueOfTheRun) {
    // Every day of t lies before today.
    const struct {
        const char* what;
        smart_ptr<I_ENode> condition;
        std::vector<RecID> expected;
    } cases[] = {
        {"CURRENT_DATE", Cmp(F(dt), kPredLess, make_counted<ENode_Current_Date>()),
         Where([](RecID r) { return !IsNullN(r); })},
        {"BETWEEN CURRENT_DATE and a date",
         Between(F(dt), make_counted<ENode_Current_Date>(), make_counted<ENode_Date>(std::string("2020-01-05"), Db())),
         {}},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.condition);
        EXPECT_THAT(outcome.plan, StartsWith("PNode_Field_Range")) << c.what;
        EXPECT_EQ(outcome.found, c.expected) << c.what;
    }
}

TEST_F(RangeLeaves, TakeNumbersThatTheFieldCannotHoldByTheirTrueValue) {
    // A Byte is always below 300, and no Long is 2.5.
    const Outcome below = Run(Cmp(F(b), kPredLess, Int(300)));
    // The range plan is kept although 300 does not fit the field. Cut down to eight bits, 300
    // would become 44 and the records from 44 upwards would be lost.
    EXPECT_EQ(below.plan, "PNode_Field_Range");
    EXPECT_EQ(below.found, Where([](RecID r) { return !IsNullN(r); }));
    // The bound 2.5 has to act as 2 here: a record with 2 is found and one with 3 is not, as it
    // would be if the bound were rounded up to 3.
    EXPECT_EQ(Run(Cmp(F(n), kPredLessEqual, Dbl(2.5))).found, Where([](RecID r) { return !IsNullN(r) && N(r) <= 2; }));
}

TEST_F(RangeLeaves, AnswerBetweenWithBothBoundsInAndItsNegationWithoutNulls) {
    // inside is false for a NULL, so !inside(r) is true for it. The expectations below that must
    // leave NULLs out therefore test IsNullN themselves.
    const auto inside = [](RecID r) { return !IsNullN(r) && N(r) >= 2 && N(r) <= 10; };
    const Outcome between = Run(Between(F(u), Int(2), Int(10)));
    EXPECT_EQ(between.plan, "PNode_Field_Range");
    EXPECT_EQ(between.action, "FindRange [2, 10]");
    EXPECT_EQ(between.found, Where(inside));

    // This is the predicate's own NOT BETWEEN, planned as a negation that must still drop the NULL
    // records.
    const Outcome notBetween = Run(Between(F(n), Int(2), Int(10), true));
    EXPECT_EQ(notBetween.plan, "PNode_Not");
    EXPECT_EQ(notBetween.found, Where([&](RecID r) { return !IsNullN(r) && !inside(r); }));
    // BETWEEN is FALSE, not UNKNOWN, on a NULL: the negation of each form takes the NULLs.
    EXPECT_EQ(Run(Not(Between(F(n), Int(2), Int(10)))).found, Where([&](RecID r) { return !inside(r); }));
    // NOT BETWEEN is FALSE both for values from 2 to 10 and for NULL, so its negation finds
    // exactly these two groups.
    EXPECT_EQ(Run(Not(Between(F(n), Int(2), Int(10), true))).found,
              Where([&](RecID r) { return IsNullN(r) || inside(r); }));
    // Bounds in the wrong order stay so and hold nothing.
    EXPECT_EQ(Run(Between(F(n), Int(10), Int(2))).found, std::vector<RecID>{});
    // A NULL bound makes both forms FALSE on every record.
    for (bool isNot : {false, true}) {
        // The open side decides nothing even where the other bound would: a value such as 1, below
        // the low bound 2, is not found by the NOT form either.
        const Outcome open = Run(Between(F(n), Int(2), make_counted<NullConstant>(), isNot));
        EXPECT_THAT(open.plan, StartsWith("PNode_Scan"));
        EXPECT_EQ(open.found, std::vector<RecID>{});
    }
}

// The expected records come from evaluating the predicate record by record, so the test needs no
// knowledge of the collation; it demands that search and evaluation agree.
TEST_F(RangeLeaves, JudgeTextBoundsByTheFieldsCollation) {
    // By code units 'a' comes after 'A', so these bounds would look reversed; the evaluated
    // predicate orders them as the field does.
    for (const char* low : {"ab%c", "abc", "B"}) {
        const smart_ptr<I_ENode> indexed = Between(F(s), Str(low), Str("ABC"));
        const smart_ptr<I_ENode> unindexed = Between(F(w), Str(low), Str("ABC"));
        std::vector<RecID> evaluated;
        // Evaluation doesn't skip deleted records by itself, whereas a search does not return
        // them. Record numbers are gathered in ascending order, and the comparison below is
        // sensitive to order.
        for (RecID r = 1; r <= kRecords; ++r)
            if (!Deleted(r) && indexed->get_Long(r) == 1) evaluated.push_back(r);
        EXPECT_EQ(Run(indexed).found, evaluated) << low;
        // The list was evaluated on s, so w has to hold the same texts under the same collation.
        EXPECT_EQ(Run(unindexed).found, evaluated) << low;
    }
}

TEST_F(RangeLeaves, AnswerInFromOneListAndNotInWithoutNulls) {
    const auto listed = [](RecID r) { return !IsNullN(r) && (N(r) == 5 || N(r) == 250 || N(r) == 2); };
    // 5 is listed twice and must not bring its records twice.
    const Outcome in = Run(In(F(n), {Int(5), Int(250), Int(2), Int(5)}));
    EXPECT_EQ(in.plan, "PNode_Field_AV");
    EXPECT_EQ(in.action, "FindValues");
    EXPECT_EQ(in.found, Where(listed));
    const Outcome notIn = Run(In(F(u), {Int(5), Int(250), Int(2)}, true));
    EXPECT_EQ(notIn.plan, "PNode_Not");
    EXPECT_EQ(notIn.found, Where([&](RecID r) { return !IsNullN(r) && !listed(r); }));
    const Outcome notOfIn = Run(Not(In(F(n), {Int(5), Int(250), Int(2)})));
    // The expected set includes the NULL records, because IN is FALSE for them and its negation
    // TRUE.
    EXPECT_EQ(notOfIn.found, Where([&](RecID r) { return !listed(r); }));
    EXPECT_THAT(notOfIn.explained, HasSubstr("FOR Field [n]  DO Not : "));
    // A list item that varies by record, or holds NULL, leaves IN to the scan.
    EXPECT_THAT(Run(In(F(n), {Int(5), F(u)})).plan, StartsWith("PNode_Scan"));
    // The NULL item takes no part in the answer: NOT IN (5, NULL) finds what NOT IN (5) finds, so
    // 2 is found while 5 and a NULL field are not.
    const Outcome withNull = Run(In(F(n), {Int(5), make_counted<NullConstant>()}, true));
    EXPECT_THAT(withNull.plan, StartsWith("PNode_Scan"));
    EXPECT_EQ(withNull.found, Where([](RecID r) { return !IsNullN(r) && N(r) != 5; }));
}

TEST_F(RangeLeaves, AnswerRecIDInFromTheExistingListedRecordsOnly) {
    smart_ptr<I_FieldEx> recID = t->get_FieldEx(String("RecID"));
    // The field is used by each condition below, so the test stops here if the table gives none.
    ASSERT_TRUE(recID);
    // 4 is deleted, 0 and 13 name no record, 2.5 no RecID.
    const auto list = {Int(3), Int(4), Int(0), Int(13), Dbl(2.5), Int(11), Int(3)};
    const Outcome in = Run(In(F(recID), list));
    EXPECT_EQ(in.plan, "PNode_RecIDField_In");
    EXPECT_EQ(in.action, "RecID IN (...)");
    EXPECT_FALSE(in.indexed);
    // Record 3 is listed twice but found once, and the result is in record order.
    EXPECT_EQ(in.found, (std::vector<RecID>{3, 11}));
    const Outcome notIn = Run(In(F(recID), list, true));
    EXPECT_EQ(notIn.action, "RecID IN (...)");
    EXPECT_EQ(notIn.found, Where([](RecID r) { return r != 3 && r != 11; }));

    // The selection narrows both forms to records 1, 3 and 5: IN loses 11 and keeps 3, NOT IN
    // keeps 1 and 5.
    smart_ptr<BitSet> selection = new BitSet(kRecords);
    for (RecID r : {1u, 3u, 5u}) selection->Append(r);
    EXPECT_EQ(Run(In(F(recID), list), nullptr, selection).found, std::vector<RecID>{3});
    EXPECT_EQ(Run(In(F(recID), list, true), nullptr, selection).found, (std::vector<RecID>{1, 5}));
}

TEST_F(RangeLeaves, SearchAPointedFieldOnItsTableAndMapTheRecordsBack) {
    // child.ptr->id: children 1, 2 and 5 point at parent 1, child 3 at parent 2, child 4 nowhere.
    const Outcome in = Run(In(Pointed(id), {Int(2), Int(3)}), child);
    // The search finds parent records, here parent 2 alone, and the result must be the children
    // that point at it, here child 3.
    EXPECT_EQ(in.plan, "PNode_Field_Point");
    EXPECT_EQ(in.found, std::vector<RecID>{3});
    // NOT IN runs on the parent table: a child that points nowhere is never found.
    EXPECT_EQ(Run(In(Pointed(id), {Int(2)}, true), child).found, (std::vector<RecID>{1, 2, 5}));
    EXPECT_EQ(Run(Cmp(Pointed(id), kPredGreaterEqual, Int(2)), child).found, std::vector<RecID>{3});
    // Gathered into one list, the pointed field's constants would find parent records.
    EXPECT_EQ(Run(Or({Cmp(Pointed(id), kPredEqual, Int(1)), Cmp(Pointed(id), kPredLess, Int(0))}), child).found,
              (std::vector<RecID>{1, 2, 5}));
}

TEST_F(RangeLeaves, GatherTheConstantsOfAnOrOverOneFieldIntoOneSearch) {
    const Outcome merged =
        Run(Or({Cmp(F(n), kPredEqual, Int(1)), Cmp(F(n), kPredEqual, Int(2)), Cmp(F(n), kPredGreater, Int(10))}));
    // The plan name tells what was gathered: AVR for single values together with ranges, AR for
    // ranges alone, AV for values alone.
    EXPECT_EQ(merged.plan, "PNode_Field_AVR");
    EXPECT_EQ(merged.action, "FindValuesAndRanges");
    EXPECT_THAT(merged.explained, HasSubstr("FOR Field [n]  DO FindValuesAndRanges : "));
    // The first and the last "Find" being at the same place means the word occurs once. The check
    // above has to come first, since without any "Find" both calls return npos and would be equal.
    EXPECT_EQ(merged.explained.find("Find"), merged.explained.rfind("Find")) << "one search of the field";
    EXPECT_EQ(merged.found, Where([](RecID r) { return !IsNullN(r) && (N(r) == 1 || N(r) == 2 || N(r) > 10); }));

    EXPECT_EQ(Run(Or({Cmp(F(u), kPredLess, Int(0)), Cmp(F(u), kPredGreater, Int(100))})).plan, "PNode_Field_AR");
    EXPECT_EQ(Run(Or({Cmp(F(u), kPredEqual, Int(0)), Cmp(F(u), kPredEqual, Int(5))})).plan, "PNode_Field_AV");
    // <> gathers the ranges on either side of its constant.
    EXPECT_EQ(Run(Or({Cmp(F(n), kPredNotEqual, Int(5)), Cmp(F(n), kPredEqual, Int(1))})).found,
              Where([](RecID r) { return !IsNullN(r) && N(r) != 5; }));
    // What cannot be gathered is planned on its own beside the merged leaf.
    smart_ptr<I_ENode> nightOfTheFifth = make_counted<ENode_DateTime>(std::string("2020-01-05 10:00:00"), Db());
    // The first operand compares a date with 10:00 on the 5th, which goes to the scan; the second
    // compares with a plain date and can use a range. Record 5 counts as midnight, so it lies
    // before 10:00 and is not found.
    const Outcome mixed = Run(Or({Cmp(F(dt), kPredGreaterEqual, nightOfTheFifth),
                                  Cmp(F(dt), kPredLess, make_counted<ENode_Date>(std::string("2020-01-02"), Db()))}));
    EXPECT_THAT(mixed.plan, StartsWith("PNode_Or / PNode_Scan"));
    EXPECT_THAT(mixed.plan, EndsWith(" / PNode_Field_Range"));
    EXPECT_EQ(mixed.found, Where([](RecID r) { return !IsNullN(r) && (r > 5 || r < 2); }));
}

}  // namespace
}  // namespace kor::test
