#pragma once

#include "search/predicates/enode_pred.h"

namespace kor::ksql {

// The row forms of the predicates, for rows of two and more elements; one-element rows take
// the scalar predicates.

// (a1, a2, ...) op (b1, b2, ...): the pairs are compared left to right. A pair that is not
// equal decides with `op`; a NULL in a pair before it makes the answer UNKNOWN; rows equal in
// every pair satisfy =, <= and >= only. The node's operands are, for each pair, its equality
// and then its comparison by `op` (the same predicate for =).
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

}  // namespace kor::ksql
