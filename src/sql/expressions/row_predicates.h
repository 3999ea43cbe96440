#pragma once

#include <vector>

#include "search/predicates/enode_pred.h"
#include "search/predicates/operand_order.h"

namespace kor::ksql {

// The row forms of the predicates, for rows of two and more elements; one-element rows take
// the scalar predicates.

// (a1, a2, ...) op (b1, b2, ...): the pairs are compared left to right. For =, any pair known
// to differ makes the answer FALSE wherever it stands, and otherwise a NULL in a pair makes it
// UNKNOWN (<> is NOT of =). For an ordering, the first pair that is not equal decides with
// `op`, and a NULL in a pair before it makes the answer UNKNOWN. Rows equal in every pair
// satisfy =, <= and >= only. The node's operands are, for each pair, its equality and then its
// comparison by `op` (the same predicate for =).
class ENode_Pred_Row_Compare final : public ENode_Pred_Primary {
public:
    // `left` and `right` hold equally many elements, two or more; `opCode` is 1 to 6.
    ENode_Pred_Row_Compare(const ArrayOfSmartPtrs<I_ENode>& left, const ArrayOfSmartPtrs<I_ENode>& right, i32 opCode);

    i32 get_Long(RecID recID) override;

private:
    ~ENode_Pred_Row_Compare() override = default;

    const i32 mOpCode;
    const u32 mStep;  // operands per pair: 1 for =, else 2
};

// (a1, a2, ...) [NOT] BETWEEN (l1, l2, ...) AND (h1, h2, ...): the two row comparisons
// row >= low and row <= high, joined as AND joins them (UNKNOWN unless one is FALSE); NOT
// turns TRUE and FALSE round and keeps UNKNOWN.
class ENode_Pred_Row_Between final : public ENode_Pred_Primary {
public:
    // The three rows hold equally many elements, two or more.
    ENode_Pred_Row_Between(const ArrayOfSmartPtrs<I_ENode>& row, const ArrayOfSmartPtrs<I_ENode>& low,
                           const ArrayOfSmartPtrs<I_ENode>& high, bool isNot);

    i32 get_Long(RecID recID) override;
    // The heading, then the elements of the row, of the low row and of the high row.
    void Dump(I_OStream& stream) override;

private:
    ~ENode_Pred_Row_Between() override = default;

    const bool mIsNot;
};

// (a1, a2, ...) IS [NOT] NULL: IS NULL holds when every element is NULL, IS NOT NULL when none
// is. Never UNKNOWN.
class ENode_Pred_Row_IsNull final : public ENode_Pred_Primary {
public:
    ENode_Pred_Row_IsNull(smart_ptr<ArrayOfSmartPtrs<I_ENode>> row, bool isNot);

    i32 get_Long(RecID recID) override;

private:
    ~ENode_Pred_Row_IsNull() override = default;

    const bool mIsNot;
};

// (a1, a2, ...) [NOT] IN ((l11, l12, ...), (l21, l22, ...), ...): whether a row of the list
// equals the tested row pair by pair, each pair compared as `=` compares it. Never UNKNOWN, as
// a plain IN: a tested row holding a NULL is FALSE both ways, and a listed row holding one
// equals nothing, so (1, 2) NOT IN ((1, NULL)) is TRUE. The operands are the tested row's
// elements, then the listed rows' elements row after row.
class ENode_Pred_Row_In final : public ENode_Pred_Primary {
public:
    // `values` holds a whole number of rows of `row`'s width, two or more.
    ENode_Pred_Row_In(const ArrayOfSmartPtrs<I_ENode>& row, const ArrayOfSmartPtrs<I_ENode>& values, bool isNot);

    i32 get_Long(RecID recID) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;

    // A changed operand drops the pairs' orders decided for the old one.
    void RemoveArgument(u32 position) override;
    void put_Argument(u32 position, smart_ptr<I_ENode> argument) override;
    void AddArgument(smart_ptr<I_ENode> argument) override;

private:
    ~ENode_Pred_Row_In() override = default;

    void Settle(Environment* environment);

    const u32 mWidth;
    const bool mIsNot;
    bool mSettled = false;
    std::vector<OperandOrder> mOrders;  // one for each listed element, against its tested one
};

// Whether `node` is NULL on `recID`: it is read once by the getter of its kind.
bool IsNullAt(I_ENode& node, RecID recID);

}  // namespace kor::ksql
