#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "search/predicates/comparisons.h"
#include "search/predicates/logical_predicates.h"
#include "search/predicates/set_predicates.h"

#include "search/plan/plan_fixture.h"
#include "search/support/null_constant.h"

namespace kor::test {
namespace {

// Generated conditions over a table with NULLs and deleted records, whose columns come in
// pairs that hold the same values, one without an index and one with: a planned search over
// either column of a pair finds exactly the records on which the condition, evaluated record
// by record, is TRUE.
class PlannedModelTest : public PlanTest {
protected:
    static constexpr u32 kRecords = 80;
    static constexpr i64 kValues = 6;

    PlannedModelTest() {
        model = MakeTable("model", kRecords);
        for (int pair = 0; pair < 2; ++pair) {
            const std::string name(1, char('a' + pair));
            plain[pair] = model->AddFieldEx(String(name.c_str()), kTypeLong, kFieldNullable, nullptr);
            indexed[pair] =
                model->AddFieldEx(String((name + "i").c_str()), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
        }
        for (RecID rec = 1; rec <= kRecords; ++rec)
            for (int pair = 0; pair < 2; ++pair) {
                const i64 value = random() % 5 == 0 ? kNull : i64(random() % kValues);
                Put(plain[pair], rec, value);
                Put(indexed[pair], rec, value);
            }
        for (RecID rec = 3; rec <= kRecords; rec += 7) model->DeleteRecord(rec);
    }
    ~PlannedModelTest() override { model->RemoveAllLinks(); }

    smart_ptr<I_ENode> Column(int pair, bool withIndex) { return Field(withIndex ? indexed[pair] : plain[pair]); }

    // A constant for a column: mostly one of its values, sometimes a number no Long holds or a
    // NULL that a parameter can bring.
    smart_ptr<I_ENode> Constant() {
        switch (random() % 10) {
            case 0:
                return Dbl(double(random() % kValues) - 0.5);
            case 1:
                return make_counted<NullConstant>();
            default:
                return Int(i64(random() % kValues));
        }
    }

    // A condition of `depth` levels at most, over the indexed or the plain columns.
    smart_ptr<I_ENode> Condition(int depth, bool withIndex) {
        const u32 pick = random() % (depth > 0 ? 12 : 8);
        if (pick < 4) {
            const i32 op = 1 + i32(random() % 6);  // < <= <> >= > =
            const int pair = int(random() % 2);
            smart_ptr<I_ENode> right = random() % 6 == 0 ? Column(1 - pair, withIndex) : Constant();
            return MakeComparison(Column(pair, withIndex), right, op);
        }
        if (pick < 6) return make_counted<ENode_Pred_IsNull>(Column(int(random() % 2), withIndex), random() % 2 == 0);
        if (pick == 6) {
            // Over the RecID column now and then, whose list names deleted and missing records too.
            const bool recIDs = random() % 4 == 0;
            smart_ptr<I_ENode> tested =
                recIDs ? Field(model->get_FieldEx(String("RecID"))) : Column(int(random() % 2), withIndex);
            smart_ptr<ArrayOfSmartPtrs<I_ENode>> values = new ArrayOfSmartPtrs<I_ENode>();
            for (u32 i = 1 + random() % 3; i > 0; --i)
                values->AddItem(recIDs && random() % 3 != 0 ? Int(i64(random() % (kRecords + 5))) : Constant());
            return make_counted<ENode_Pred_In>(tested, values, random() % 3 == 0);
        }
        if (pick == 7)
            return make_counted<ENode_Pred_Between>(Column(int(random() % 2), withIndex), Constant(), Constant(),
                                                    random() % 3 == 0);
        if (pick == 8) return make_counted<ENode_Pred_Not>(Condition(depth - 1, withIndex));
        smart_ptr<ArrayOfSmartPtrs<I_ENode>> operands = new ArrayOfSmartPtrs<I_ENode>();
        const u32 count = 2 + random() % 2;
        for (u32 i = 0; i < count; ++i) operands->AddItem(Condition(depth - 1, withIndex));
        if (pick < 11) return make_counted<ENode_Pred_And>(operands);
        return make_counted<ENode_Pred_Or>(operands);
    }

    RecIDs EvaluatedOn(const smart_ptr<I_ENode>& condition) {
        RecIDs out;
        for (RecID rec : ItemsOf(model->SelectAllRecords()))
            if (condition->get_Long(rec) != 0) out.push_back(rec);
        return out;
    }

    smart_ptr<Table> model;
    smart_ptr<I_FieldEx> plain[2], indexed[2];
    std::mt19937 random{20261229};
};

TEST_F(PlannedModelTest, PlannedUnindexedAndEvaluatedSearchesAgree) {
    for (int round = 0; round < 400; ++round) {
        // The same shape twice: the generator is rewound between the two.
        const std::mt19937 start = random;
        const smart_ptr<I_ENode> overPlain = Condition(3, false);
        random = start;
        const smart_ptr<I_ENode> overIndexed = Condition(3, true);

        const RecIDs expected = EvaluatedOn(overPlain);
        ASSERT_EQ(EvaluatedOn(overIndexed), expected) << round;
        for (const smart_ptr<I_ENode>& condition : {overPlain, overIndexed}) {
            smart_ptr<Query> query = make_counted<Query>(smart_ptr<I_Table>(model), condition, false);
            ASSERT_EQ(ItemsOf(query->Execute(nullptr)), expected) << round << "\n"
                                                                  << DumpOf(*query->get_Plan()->get_Root());
            // Planned again, the same tree gives the same records, as a set of either kind.
            query->put_Expression(condition);
            ASSERT_EQ(ItemsOf(query->Execute(nullptr)), expected) << round;
            ASSERT_EQ(Items(query->ExecuteAsSet(nullptr)), expected) << round;
        }
    }
}

// `column = constant` and `column IN (a few constants)` over an index answer with the index's
// lists of the keys, in ascending RecID order, while the other searches answer with a BitSet:
// both find what evaluation finds, after records have moved from key to key too.
TEST_F(PlannedModelTest, KeysOfAnIndexAnswerWithAnAscendingList) {
    const auto in = [&](bool withIndex, std::initializer_list<smart_ptr<I_ENode>> items) -> smart_ptr<I_ENode> {
        smart_ptr<ArrayOfSmartPtrs<I_ENode>> values = new ArrayOfSmartPtrs<I_ENode>();
        for (const smart_ptr<I_ENode>& item : items) values->AddItem(item);
        return make_counted<ENode_Pred_In>(Column(0, withIndex), values, false);
    };
    const auto check = [&](const char* when) {
        const std::function<smart_ptr<I_ENode>(bool)> conditions[] = {
            [&](bool index) { return Cmp(kPredEqual, Column(0, index), Int(0)); },
            [&](bool index) { return Cmp(kPredEqual, Column(0, index), Int(3)); },
            [&](bool index) { return Cmp(kPredEqual, Column(0, index), Int(5)); },
            [&](bool index) { return Cmp(kPredEqual, Column(0, index), Int(kValues)); },
            [&](bool index) { return Cmp(kPredEqual, Column(0, index), Dbl(2.5)); },
            [&](bool index) { return Cmp(kPredEqual, Column(0, index), Int(-1)); },
            [&](bool index) {
                return in(index, {Int(4), Int(1)});
            },
            [&](bool index) {
                return in(index, {Int(2), Int(2), Int(5), Int(0)});
            },
            [&](bool index) {
                return in(index, {Dbl(2.5), Int(3), Int(kValues)});
            },
            [&](bool index) {
                return in(index, {Int(kValues), Int(-1)});
            },
        };
        for (u32 c = 0; c < std::size(conditions); ++c) {
            for (const bool withIndex : {true, false}) {
                const smart_ptr<I_ENode> condition = conditions[c](withIndex);
                smart_ptr<Query> query = make_counted<Query>(smart_ptr<I_Table>(model), condition, false);
                const smart_ptr<Set> found = query->ExecuteAsSet(nullptr);
                const RecIDs expected = EvaluatedOn(condition);
                EXPECT_EQ(Items(found), expected) << when << " " << withIndex << " " << c;
                if (found) {
                    EXPECT_EQ(dynamic_cast<ArraySet*>(found.get()) != nullptr, withIndex) << when << " " << c;
                }
            }
        }
    };
    check("as filled");
    // Records move to other keys, from the last to the first, so that each key's list of the
    // index takes them in another order than their RecIDs.
    for (i64 n = kRecords; n >= 1; n -= 3) {
        const RecID rec = RecID(n);
        if (!model->IsRecordExists(rec)) continue;
        const i64 value = i64(rec % kValues);
        Put(plain[0], rec, value);
        Put(indexed[0], rec, value);
    }
    check("after changes");
}

// The explain lines of a run without their ticks, one text a line, nested lines indented.
std::string LinesOf(const Node_Explain& node, int depth = 0) {
    std::string out;
    if (const ArrayOfSmartPtrs<Node_Explain>* lines = node.get_Children())
        for (const smart_ptr<Node_Explain>& line : *lines) {
            out += std::string(size_t(depth) * 2, ' ') + line->what.toUTF8() + "|" + line->name.toUTF8() + "|" +
                   line->action.toUTF8() + "|" + std::to_string(line->rows) + (line->indexed ? "|i" : "") + "\n";
            out += LinesOf(*line, depth + 1);
        }
    return out;
}

// An AND with a key of an index among its operands (an equality or a short IN), beside other
// indexed operands that find many records (a range) and conditions over the unindexed columns
// (comparisons, NULL tests, NOT, OR, scans of two columns), finds the records evaluation finds
// as an ascending list, with the explain lines and counts of the run over BitSets; so does the
// NOT of such an AND, which keeps out the records on which it is UNKNOWN.
TEST_F(PlannedModelTest, AnAndOverAKeyOfAnIndexAnswersAsAListOfWhatTheKeyFinds) {
    for (int round = 0; round < 400; ++round) {
        std::vector<smart_ptr<I_ENode>> operands;
        const int pair = int(random() % 2);
        // A key of a whole number is always looked up in the index; the other constants may
        // plan the key otherwise (a NULL makes it UNKNOWN).
        const bool wholeKey = random() % 3 != 0;
        if (wholeKey) {
            operands.push_back(Cmp(kPredEqual, Column(pair, true), Int(i64(random() % kValues))));
        } else if (random() % 2 == 0) {
            smart_ptr<ArrayOfSmartPtrs<I_ENode>> values = new ArrayOfSmartPtrs<I_ENode>();
            for (u32 i = 1 + random() % 3; i > 0; --i) values->AddItem(Constant());
            operands.push_back(make_counted<ENode_Pred_In>(Column(pair, true), values, false));
        } else {
            operands.push_back(Cmp(kPredEqual, Column(pair, true), Constant()));
        }
        if (random() % 4 == 0) operands.push_back(Cmp(kPredEqual, Column(1 - pair, true), Constant()));
        if (random() % 4 == 0) operands.push_back(Cmp(kPredGreaterEqual, Column(1 - pair, true), Constant()));
        for (u32 i = 1 + random() % 2; i > 0; --i) operands.push_back(Condition(2, false));
        // The operands in any order: the indexed ones are run first whatever their place.
        std::shuffle(operands.begin(), operands.end(), random);
        smart_ptr<ArrayOfSmartPtrs<I_ENode>> list = new ArrayOfSmartPtrs<I_ENode>();
        for (const smart_ptr<I_ENode>& operand : operands) list->AddItem(operand);
        smart_ptr<I_ENode> condition = make_counted<ENode_Pred_And>(list);
        const bool negated = random() % 5 == 0;
        if (negated) condition = make_counted<ENode_Pred_Not>(condition);

        const RecIDs expected = EvaluatedOn(condition);
        smart_ptr<Query> query = make_counted<Query>(smart_ptr<I_Table>(model), condition, false);
        const smart_ptr<Node_Explain> overBits = new Node_Explain;
        ASSERT_EQ(ItemsOf(query->Execute(overBits)), expected) << round;
        // Twice over the cached plan: a run leaves nothing behind that changes the next.
        for (int run = 0; run < 2; ++run) {
            const smart_ptr<Node_Explain> overList = new Node_Explain;
            const smart_ptr<Set> found = query->ExecuteAsSet(overList);
            ASSERT_EQ(Items(found), expected) << round << "\n" << DumpOf(*query->get_Plan()->get_Root());
            if (found && wholeKey && !negated) {
                EXPECT_NE(dynamic_cast<ArraySet*>(found.get()), nullptr) << round;
            }
            EXPECT_EQ(LinesOf(*overList), LinesOf(*overBits)) << round;
        }
    }
}

}  // namespace
}  // namespace kor::test
