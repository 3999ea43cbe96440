#pragma once

// Plans over the engine tables of the linked-table fixture (child: v Long unindexed, pid Long
// indexed, ptr ObjectPtr onto parent), with plan leaves whose answers a test sets and a
// comparison predicate that evaluates with three-valued logic, so that the nodes can be
// checked before the predicate classes themselves are at hand.

#include <set>
#include <vector>

#include "expressions/constants.h"
#include "expressions/fields/pointed_field.h"
#include "expressions/fields/typed_field_nodes.h"
#include "expressions/support/linked_tables.h"
#include "expressions/support/memory_stream.h"
#include "search/plan/planer.h"
#include "search/plan/query.h"
#include "search/predicates/enode_pred.h"

namespace kor::test {

using RecIDs = std::vector<RecID>;

inline RecIDs ItemsOf(const smart_ptr<BitSet>& set) { return Items(smart_ptr<Set>(set)); }

inline smart_ptr<BitSet> SetOf(u32 size, const RecIDs& records) {
    smart_ptr<BitSet> set = new BitSet(size);
    for (RecID rec : records) set->Append(rec);
    return set;
}

// A leaf with a fixed answer and a fixed FALSE set, both cut to the selection it is given; it
// notes the selections it was run on (null as "all").
class FixedLeaf final : public PNode {
public:
    FixedLeaf(Plan* plan, RecIDs answer, bool indexed, RecIDs falseOnes = {}, std::vector<std::string>* log = nullptr,
              std::string name = {})
        : PNode(plan),
          mAnswer(std::move(answer)),
          mFalse(std::move(falseOnes)),
          mIndexed(indexed),
          mLog(log),
          mName(std::move(name)) {}

    void DumpSelf(I_OStream& stream) override { DumpLine(stream, "FixedLeaf"); }
    bool IsIndexed() override { return mIndexed; }
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain>) override {
        return Answer(mAnswer, selection);
    }
    smart_ptr<BitSet> ExecuteFalse(smart_ptr<BitSet> selection) override { return Answer(mFalse, selection); }

    std::vector<std::optional<RecIDs>> seen;

private:
    smart_ptr<BitSet> Answer(const RecIDs& records, const smart_ptr<BitSet>& selection) {
        seen.push_back(selection ? std::optional<RecIDs>(ItemsOf(selection)) : std::nullopt);
        if (mLog != nullptr) mLog->push_back(mName);
        if (records.empty()) return nullptr;
        smart_ptr<BitSet> result = SetOf(64, records);
        if (selection) result->Intersection(*selection);
        return result;
    }

    RecIDs mAnswer, mFalse;
    bool mIndexed;
    std::vector<std::string>* mLog;
    std::string mName;
};

// field op constant, TRUE, FALSE or UNKNOWN (a NULL operand) as comparisons are.
class TestComparison final : public ENode_Pred_CmpOp {
public:
    TestComparison(EPredKind kind, smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
        : ENode_Pred_CmpOp(std::move(left), std::move(right)), mKind(kind) {
        put_Limits(2, 2);
    }
    EPredKind get_PredKind() override { return mKind; }
    i32 get_Long(RecID rec) override {
        const i64 a = Argument(1).get_LLong(rec);
        const bool aNull = Argument(1).IsNull();
        const i64 b = Argument(2).get_LLong(rec);
        mIsNull = aNull || Argument(2).IsNull();
        if (mIsNull) return 0;
        switch (mKind) {
            case kPredEqual:
                return a == b;
            case kPredNotEqual:
                return a != b;
            case kPredLess:
                return a < b;
            default:
                return a > b;
        }
    }

private:
    EPredKind mKind;
};

// AND, OR and NOT with three-valued logic.
class TestLogic final : public ENode_Pred {
public:
    TestLogic(EPredKind kind, std::initializer_list<smart_ptr<I_ENode>> operands) : mKind(kind) {
        for (const auto& operand : operands) AddArgument(operand);
    }
    EPredKind get_PredKind() override { return mKind; }
    i32 get_Long(RecID rec) override {
        bool anyUnknown = false, anyTrue = false, anyFalse = false;
        for (u32 i = 1; i <= get_ChildCount(); ++i) {
            const bool value = Argument(i).get_Long(rec) != 0;
            if (Argument(i).IsNull())
                anyUnknown = true;
            else
                (value ? anyTrue : anyFalse) = true;
        }
        if (mKind == kPredNot) {
            mIsNull = anyUnknown;
            return anyFalse ? 1 : 0;
        }
        if (mKind == kPredAnd) {
            mIsNull = !anyFalse && anyUnknown;
            return !anyFalse && !anyUnknown ? 1 : 0;
        }
        mIsNull = !anyTrue && anyUnknown;
        return anyTrue ? 1 : 0;
    }

private:
    EPredKind mKind;
};

class PlanTest : public LinkedTablesTest {
protected:
    static smart_ptr<I_ENode> Field(const smart_ptr<I_FieldEx>& field) {
        return MakeTypedFieldNode(smart_ptr<I_Field>(field), kAliasNone);
    }
    static smart_ptr<I_ENode> Int(i64 n) { return make_counted<ENode_Int>(n); }
    static smart_ptr<I_ENode> Cmp(EPredKind kind, smart_ptr<I_ENode> left, smart_ptr<I_ENode> right) {
        return make_counted<TestComparison>(kind, std::move(left), std::move(right));
    }
    static smart_ptr<I_ENode> Logic(EPredKind kind, std::initializer_list<smart_ptr<I_ENode>> operands) {
        return make_counted<TestLogic>(kind, operands);
    }
    // `ptr->id` from child to parent.
    smart_ptr<I_ENode> PointedId() { return ResolvePointed(smart_ptr<I_Field>(ptr), "id", kAliasNone); }

    // The plan of a condition over child, with the field caches filled as a search fills them.
    smart_ptr<Plan> PlanOf(const smart_ptr<I_ENode>& condition) {
        condition->FindField();
        Planer planer(smart_ptr<I_Table>(child), condition);
        return planer.MakePlan();
    }
    static std::string Shape(const smart_ptr<Plan>& plan) { return DumpOf(*plan->get_Root()); }

    // The records of child on which the condition evaluates TRUE, one by one.
    RecIDs Evaluated(const smart_ptr<I_ENode>& condition) {
        RecIDs out;
        for (RecID rec : ItemsOf(child->SelectAllRecords()))
            if (condition->get_Long(rec) != 0) out.push_back(rec);
        return out;
    }
    RecIDs Searched(const smart_ptr<I_ENode>& condition) {
        smart_ptr<Query> query = make_counted<Query>(smart_ptr<I_Table>(child), condition, false);
        return ItemsOf(query->Execute(nullptr));
    }
};

}  // namespace kor::test
