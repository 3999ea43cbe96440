#pragma once

#include <vector>

#include "search/predicates/comparisons.h"
#include "text/regex_matcher.h"

namespace kor {

// IS NULL, IN, BETWEEN and REGEX. Each carries its NOT as a flag and is never UNKNOWN: its
// NULL flag stays clear, and a NULL operand makes IN, BETWEEN and REGEX FALSE in both forms.

// x IS [NOT] NULL, for a value of any type. Operand 1 is x.
class ENode_Pred_IsNull final : public ENode_Pred_CmpOp {
public:
    ENode_Pred_IsNull(smart_ptr<I_ENode> x, bool isNot);

    EPredKind get_PredKind() override { return kPredIsNull; }
    bool get_IsNot() const noexcept { return mIsNot; }

    i32 get_Long(RecID recID) override;
    // A column that takes no NULL answers the constant.
    smart_ptr<I_ENode> Simplify() override;

private:
    ~ENode_Pred_IsNull() override = default;

    bool mIsNot;
};

// x [NOT] IN (v1, v2, ...). The values are the operands; x is kept beside them, and every walk
// of the tree reaches it as it reaches them. Each pair (x, vi) compares exactly as `x = vi`
// does. NULL items are skipped, so 3 NOT IN (1, NULL) holds; a NULL x makes both forms FALSE.
//
// A long list of literals that all compare alike is sorted once and searched by halves.
class ENode_Pred_In final : public ENode_Pred_CmpOp {
public:
    // The values are taken whole as the operand list; more than 65535 throw 0x9050D.
    ENode_Pred_In(smart_ptr<I_ENode> x, smart_ptr<ArrayOfSmartPtrs<I_ENode>> values, bool isNot);

    EPredKind get_PredKind() override { return kPredIn; }
    const smart_ptr<I_ENode>& get_LeftOperand() const noexcept { return mLeft; }
    bool get_IsNot() const noexcept { return mIsNot; }
    // The operand list holds the values; the left side is not counted among them.
    u32 get_ValueCount() const noexcept { return get_ArgumentCount(); }

    i32 get_Long(RecID recID) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    smart_ptr<I_ENode> Simplify() override;
    // Removes each later value that equals an earlier constant, or names the same field.
    void RemoveDuplicates();
    void Dump(I_OStream& stream) override;
    // Points the field leaves of x at the matching fields of `table`; the values are reached by
    // the walk of the operands.
    void RebindHeldFieldRefs(smart_ptr<I_Table> table) override;

    // The walks, over x and the values.
    bool IsConstant() override;
    bool IsAggregate() override;
    // The table that x and every value that depends on the record share, else 0.
    u32 get_JoinIndex() override;
    smart_ptr<I_Table> get_Table() override;
    void put_ValuesPresent(bool present) override;
    void BindAggregate(u32 first, u32 second) override;
    void put_AggregateInput(smart_ptr<I_Unknown> input) override;
    void put_AggregateOutput(smart_ptr<I_Unknown> output) override;
    void PositionOnRow(std::span<const RecID> rows) override;
    bool IsModified() override;
    bool RefersToField(smart_ptr<I_Field> field) override;
    // x's field and collation, while every value is constant.
    smart_ptr<I_Field> FindField() override;
    smart_ptr<I_Field> get_Field() override;
    I_Collator* get_Collator() override;
    bool UsesOnlyFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) override;
    void CollectFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) override;
    bool IsEqual(smart_ptr<I_ENode> other) override;

    // Changes of the list or of x drop what was decided for the old ones.
    void RemoveArgument(u32 position) override;
    void put_Argument(u32 position, smart_ptr<I_ENode> argument) override;
    void AddArgument(smart_ptr<I_ENode> argument) override;
    void put_Left(smart_ptr<I_ENode> x);

private:
    ~ENode_Pred_In() override = default;

    // The order of each pair and the sorted list, made when first needed.
    void Settle(Environment* environment);
    void Unsettle() noexcept { mSettled = false; }
    // Whether x equals one of the values on `recID`; none when x is NULL.
    std::optional<bool> Contains(RecID recID);
    std::optional<bool> ContainsSorted(RecID recID);
    // A binary column's test: its bytes against those of each text or binary item.
    std::optional<bool> ContainsBytes(RecID recID);

    smart_ptr<I_ENode> mLeft;
    bool mIsNot;
    I_Field* mCachedField = nullptr;  // x's, held by its leaf

    bool mSettled = false;
    std::vector<OperandOrder> mOrders;  // one for each value
    // The sorted literals, when the list has them; the kind of key is the orders' type.
    bool mSorted = false;
    std::vector<IntegerKey> mSortedIntegers;
    std::vector<double> mSortedReals;
    std::vector<String> mSortedTexts;
    I_Collator* mSortCollator = nullptr;  // the texts were sorted by it; borrowed
    // The bytes of a binary x and of one item, reused from record to record.
    std::vector<u8> mLeftBytes;
    std::vector<u8> mItemBytes;
};

// x [NOT] BETWEEN low AND high: x >= low and x <= high, each pair compared as those
// comparisons compare it. A NULL among the three makes both forms FALSE. Bounds in the wrong
// order are not swapped. A binary, BLOB or Picture x compares bytes, as its comparisons do.
class ENode_Pred_Between final : public ENode_Pred_CmpOp {
public:
    ENode_Pred_Between(smart_ptr<I_ENode> x, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high, bool isNot);

    EPredKind get_PredKind() override { return kPredBetween; }
    bool get_IsNot() const noexcept { return mIsNot; }

    i32 get_Long(RecID recID) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    smart_ptr<I_ENode> Simplify() override;
    void RemoveArgument(u32 position) override;
    void put_Argument(u32 position, smart_ptr<I_ENode> argument) override;
    void AddArgument(smart_ptr<I_ENode> argument) override;

private:
    ~ENode_Pred_Between() override = default;

    void Settle(Environment* environment);
    i32 BetweenBytes(RecID recID);

    bool mIsNot;
    bool mSettled = false;
    OperandOrder mLowOrder;   // x against low
    OperandOrder mHighOrder;  // x against high
    // The bytes of a binary x and its bounds, reused from record to record.
    std::vector<u8> mBytes[3];
};

// text [NOT] REGEX pattern: whether the pattern matches anywhere in the text. A NULL text or
// pattern, or a pattern that does not compile, makes both forms FALSE; no error is raised.
// The pattern is compiled again only when its text changes.
class ENode_Pred_RegEx final : public ENode_Pred_CmpOp {
public:
    ENode_Pred_RegEx(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, bool isNot);

    EPredKind get_PredKind() override { return kPredRegEx; }
    bool get_IsNot() const noexcept { return mIsNot; }

    i32 get_Long(RecID recID) override;
    smart_ptr<I_ENode> Simplify() override;

private:
    ~ENode_Pred_RegEx() override = default;

    bool mIsNot;
    RegexMatcher mMatcher;
    String mCompiledPattern;  // the text that `mMatcher` holds, when `mCompiled`
    bool mCompiled = false;
};

}  // namespace kor
