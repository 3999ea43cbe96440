#include "sql/expressions/row_predicates.h"

#include "search/predicates/comparisons.h"

namespace kor::ksql {

ENode_Pred_Row_Compare::ENode_Pred_Row_Compare(const ArrayOfSmartPtrs<I_ENode>& left,
                                               const ArrayOfSmartPtrs<I_ENode>& right, i32 opCode)
    : mOpCode(opCode), mStep(opCode == kPredEqual ? 1 : 2) {
    put_Name("Row_Pred_Compare");
    for (u32 i = 1; i <= left.get_Count(); ++i) {
        AddArgument(MakeComparison(left.get_Item(i), right.get_Item(i), kPredEqual));
        if (mStep == 2) AddArgument(MakeComparison(left.get_Item(i), right.get_Item(i), opCode));
    }
    put_Limits(static_cast<u16>(get_ArgumentCount()), static_cast<u16>(get_ArgumentCount()));
}

i32 ENode_Pred_Row_Compare::get_Long(RecID recID) {
    const u32 count = get_ArgumentCount();
    for (u32 first = 1; first <= count; first += mStep) {
        I_ENode& equal = Argument(first);
        const bool isEqual = equal.get_Long(recID) != 0;
        if (equal.IsNull()) return NullResult<i32>();
        if (isEqual) continue;
        mIsNull = false;
        if (mStep == 1) return 0;
        return Argument(first + 1).get_Long(recID) != 0 ? 1 : 0;
    }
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

i32 ENode_Pred_Row_Between::get_Long(RecID recID) {
    bool unknown = false;
    for (u32 i = 1; i <= 2; ++i) {
        I_ENode& bound = Argument(i);
        const bool holds = bound.get_Long(recID) != 0;
        if (bound.IsNull()) {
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
    for (u32 i = 1; i <= count; ++i) {
        I_ENode& element = Argument(i);
        if (element.get_DataType() == kDataString)
            element.get_String(recID, 0);
        else
            element.get_LLong(recID);
        if (element.IsNull()) ++nulls;
    }
    mIsNull = false;
    return (mIsNot ? nulls == 0 : nulls == count) ? 1 : 0;
}

}  // namespace kor::ksql
