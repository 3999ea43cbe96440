/*
 * Evaluates the row predicates record by record. Each node keeps its elements or pair comparisons
 * as numbered arguments, and get_Long walks them by position, so the order in which a constructor
 * adds them is the order evaluation relies on. A result is the returned 0 or 1 together with
 * mIsNull, which each evaluation sets anew. BETWEEN is built from two row comparisons, while IN
 * compares elements through orders that must be settled again after an operand changes.
 */
#include "sql/expressions/row_predicates.h"

#include "search/predicates/comparisons.h"

namespace kor::ksql {

// The value read is dropped: the read is made for the null state that IsNull then reports, so it
// has to come first.
bool IsNullAt(I_ENode& node, RecID recID) {
    if (node.get_DataType() == kDataString)
        node.get_String(recID, 0);
    else
        node.get_Double(recID);
    return node.IsNull();
}

ENode_Pred_Row_Compare::ENode_Pred_Row_Compare(const ArrayOfSmartPtrs<I_ENode>& left,
                                               const ArrayOfSmartPtrs<I_ENode>& right, i32 opCode)
    : mOpCode(opCode), mStep(opCode == kPredEqual ? 1 : 2) {
    put_Name("Row_Pred_Compare");
    // For (a, b) < (c, d) the arguments become a = c, a < c, b = d, b < d, and get_Long steps over
    // them by mStep, here 2. Both comparisons of a pair share the same element nodes.
    for (u32 i = 1; i <= left.get_Count(); ++i) {
        AddArgument(MakeComparison(left.get_Item(i), right.get_Item(i), kPredEqual));
        if (mStep == 2) AddArgument(MakeComparison(left.get_Item(i), right.get_Item(i), opCode));
    }
    put_Limits(static_cast<u16>(get_ArgumentCount()), static_cast<u16>(get_ArgumentCount()));
}

// For (1, 2) < (1, 3) the first pair is equal and passed over; the second differs, so its own 2 <
// 3 decides and the answer is 1.
i32 ENode_Pred_Row_Compare::get_Long(RecID recID) {
    const u32 count = get_ArgumentCount();
    bool unknown = false;
    for (u32 first = 1; first <= count; first += mStep) {
        I_ENode& equal = Argument(first);
        const bool isEqual = equal.get_Long(recID) != 0;
        if (equal.IsNull()) {
            // An equality waits for a later pair that is known to differ.
            if (mStep == 2) return NullResult<i32>();
            unknown = true;
            continue;
        }
        if (isEqual) continue;
        // Cleared here because an earlier record may have left the node NULL.
        mIsNull = false;
        if (mStep == 1) return 0;
        return Argument(first + 1).get_Long(recID) != 0 ? 1 : 0;
    }
    // Reached with `unknown` set for = alone, as an ordering has returned at its first NULL.
    if (unknown) return NullResult<i32>();
    mIsNull = false;
    return (mOpCode == kPredEqual || mOpCode == kPredLessEqual || mOpCode == kPredGreaterEqual) ? 1 : 0;
}

ENode_Pred_Row_Between::ENode_Pred_Row_Between(const ArrayOfSmartPtrs<I_ENode>& row,
                                               const ArrayOfSmartPtrs<I_ENode>& low,
                                               const ArrayOfSmartPtrs<I_ENode>& high, bool isNot)
    : mIsNot(isNot) {
    put_Name(isNot ? "Row_Not_Between" : "Row_Between");
    AddArgument(make_counted<ENode_Pred_Row_Compare>(row, low, kPredGreaterEqual));
    AddArgument(make_counted<ENode_Pred_Row_Compare>(row, high, kPredLessEqual));
    put_Limits(2, 2);
}

void ENode_Pred_Row_Between::Dump(I_OStream& stream) {
    DumpHeader(stream);
    DumpIndentGuard deeper(stream);
    // Each pair of a row comparison begins with its equality, of the element and its bound.
    const auto dumpSide = [&stream](I_ENode& comparison, u32 side) {
        // The step of 2 fits because both bounds are orderings, >= and <=. The skipped operand of
        // each pair holds the same two elements again.
        for (u32 i = 1, n = comparison.get_ChildCount(); i <= n; i += 2)
            if (const smart_ptr<I_Node> node = query_interface<I_Node>(comparison.get_Child(i)->get_Child(side)))
                node->Dump(stream);
    };
    // The tested row stands on the left of both comparisons, so it is dumped from the first one
    // alone.
    dumpSide(Argument(1), 1);
    dumpSide(Argument(1), 2);
    dumpSide(Argument(2), 2);
}

i32 ENode_Pred_Row_Between::get_Long(RecID recID) {
    bool unknown = false;
    for (u32 i = 1; i <= 2; ++i) {
        I_ENode& bound = Argument(i);
        const bool holds = bound.get_Long(recID) != 0;
        if (bound.IsNull()) {
            // An UNKNOWN bound does not end the loop, since the other may still be FALSE and
            // settle the answer: with low UNKNOWN and high FALSE, BETWEEN gives 0 and NOT BETWEEN
            // 1.
            unknown = true;
        } else if (!holds) {
            mIsNull = false;
            return mIsNot ? 1 : 0;
        }
    }
    if (unknown) return NullResult<i32>();
    mIsNull = false;
    return mIsNot ? 0 : 1;
}

ENode_Pred_Row_IsNull::ENode_Pred_Row_IsNull(smart_ptr<ArrayOfSmartPtrs<I_ENode>> row, bool isNot)
    : ENode_Pred_Primary(std::move(row)), mIsNot(isNot) {
    put_Name(isNot ? "Row_Is_Not_Null" : "Row_Is_Null");
}

i32 ENode_Pred_Row_IsNull::get_Long(RecID recID) {
    const u32 count = get_ArgumentCount();
    u32 nulls = 0;
    for (u32 i = 1; i <= count; ++i)
        if (IsNullAt(Argument(i), recID)) ++nulls;
    mIsNull = false;
    // The two forms are not opposites: for (1, NULL) one of two elements is NULL, so IS NULL and
    // IS NOT NULL both give 0.
    return (mIsNot ? nulls == 0 : nulls == count) ? 1 : 0;
}

ENode_Pred_Row_In::ENode_Pred_Row_In(const ArrayOfSmartPtrs<I_ENode>& row, const ArrayOfSmartPtrs<I_ENode>& values,
                                     bool isNot)
    : mWidth(row.get_Count()), mIsNot(isNot) {
    put_Name(isNot ? "Row_Not_In" : "Row_In");
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> operands(new ArrayOfSmartPtrs<I_ENode>(row.get_Count() + values.get_Count()));
    for (const smart_ptr<I_ENode>& element : row) operands->AddItem(element);
    for (const smart_ptr<I_ENode>& element : values) operands->AddItem(element);
    // The operand count is bounded as a plain IN's is.
    put_Limits(0, kAnyCount);
    put_Arguments(std::move(operands));
    put_Limits(static_cast<u16>(get_ArgumentCount()), static_cast<u16>(get_ArgumentCount()));
}

void ENode_Pred_Row_In::RemoveArgument(u32 position) {
    ENode_Pred_Primary::RemoveArgument(position);
    // The order decided for the old operands no longer holds, so the next get_Long settles again
    // unless Prepare does so first.
    mSettled = false;
}

void ENode_Pred_Row_In::put_Argument(u32 position, smart_ptr<I_ENode> argument) {
    ENode_Pred_Primary::put_Argument(position, std::move(argument));
    mSettled = false;
}

void ENode_Pred_Row_In::AddArgument(smart_ptr<I_ENode> argument) {
    ENode_Pred_Primary::AddArgument(std::move(argument));
    mSettled = false;
}

smart_ptr<I_ENode> ENode_Pred_Row_In::Prepare(Environment* environment) {
    ENode_Pred_Primary::Prepare(environment);
    // Settled after the base class has prepared the operands, so that the orders are decided on
    // the operands evaluation will read.
    Settle(environment);
    return nullptr;
}

// Pairs each listed element with the tested element of its column. With width 2, operands 3 and 4
// go with 1 and 2, and operand 5 with 1 again. The old orders are cleared first, so a repeated
// call does not add to them.
void ENode_Pred_Row_In::Settle(Environment* environment) {
    const u32 count = get_ArgumentCount();
    mOrders.clear();
    mOrders.reserve(count - mWidth);
    for (u32 i = mWidth + 1; i <= count; ++i)
        mOrders.emplace_back(Argument((i - 1) % mWidth + 1), Argument(i), environment);
    mSettled = true;
}

i32 ENode_Pred_Row_In::get_Long(RecID recID) {
    // A node read without Prepare, or changed since, is settled here with no environment.
    if (!mSettled) Settle(nullptr);
    // Set before the early return below, which must answer a known 0 for IN and NOT IN alike.
    mIsNull = false;
    for (u32 i = 1; i <= mWidth; ++i)
        if (IsNullAt(Argument(i), recID)) return 0;
    const u32 count = get_ArgumentCount();
    bool found = false;
    for (u32 first = mWidth + 1; first <= count && !found; first += mWidth) {
        found = true;
        for (u32 i = 0; i < mWidth && found; ++i) {
            // A NULL in the listed row, or a text that holds no value of the other's kind,
            // leaves the pair unequal.
            const std::optional<std::partial_ordering> order =
                mOrders[first - mWidth - 1 + i].Compare(Argument(i + 1), Argument(first + i), recID);
            found = order && *order == 0;
        }
    }
    mIsNull = false;
    return found != mIsNot ? 1 : 0;
}

}  // namespace kor::ksql
