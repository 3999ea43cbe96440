#pragma once

#include <span>

#include "expressions/functions/function_table.h"
#include "expressions/result_kinds.h"

namespace kor {

enum class EBitOperation : u8 { kAnd, kOr, kXor, kNot, kCount, kShiftLeft, kShiftRight };

// The bitwise functions and the shift operators, each computing its 32-bit value from the
// arguments' 32-bit values and its 64-bit value from their 64-bit values; the double and the
// text follow from the 64-bit value.
//
// A 32-bit shift takes its count modulo 32. A 64-bit shift looks at the low eight bits of the
// count: from 64 to 255 every bit is shifted out (left: 0; right: 0 or -1 by the sign).
// The right shift copies the sign bit in. A date or time argument is refused when the node is
// prepared.
template <EBitOperation Op>
class ENode_Func_Bits final : public ENode_Func_Int {
public:
    // The functions made by name; their arguments are set afterwards.
    ENode_Func_Bits() noexcept requires(Op != EBitOperation::kShiftLeft && Op != EBitOperation::kShiftRight);
    // The shift operators, made by the operator factory.
    ENode_Func_Bits(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2) requires(Op == EBitOperation::kShiftLeft ||
                                                                           Op == EBitOperation::kShiftRight);

    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;

private:
    template <class Int>
    Int Evaluate(RecID recID);
};

using ENode_Func_BitAnd = ENode_Func_Bits<EBitOperation::kAnd>;
using ENode_Func_BitOr = ENode_Func_Bits<EBitOperation::kOr>;
using ENode_Func_BitXor = ENode_Func_Bits<EBitOperation::kXor>;
using ENode_Func_BitNot = ENode_Func_Bits<EBitOperation::kNot>;
using ENode_Func_BitCount = ENode_Func_Bits<EBitOperation::kCount>;
using ENode_Func_ShiftLeft = ENode_Func_Bits<EBitOperation::kShiftLeft>;
using ENode_Func_ShiftRight = ENode_Func_Bits<EBitOperation::kShiftRight>;

extern template class ENode_Func_Bits<EBitOperation::kAnd>;
extern template class ENode_Func_Bits<EBitOperation::kOr>;
extern template class ENode_Func_Bits<EBitOperation::kXor>;
extern template class ENode_Func_Bits<EBitOperation::kNot>;
extern template class ENode_Func_Bits<EBitOperation::kCount>;
extern template class ENode_Func_Bits<EBitOperation::kShiftLeft>;
extern template class ENode_Func_Bits<EBitOperation::kShiftRight>;

// The bit functions SQL calls by name.
std::span<const BuiltinFunction> BitFunctions() noexcept;

}  // namespace kor
