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
// A shift works on 64 bits, and its 32-bit value is the low half of that: a count of 64 or more
// shifts every bit out, and a negative count shifts the other way. The right shift copies the
// sign bit in. An unsigned 64-bit argument counts as its value: a result of one (the first
// operand of a shift, any argument of AND, OR, XOR and NOT) is unsigned, and its right shift
// brings zeros in. A date or time argument is refused when the node is prepared.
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
    double get_Double(RecID recID) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    VALUE_TYPE get_FieldType(u16& flag, u32& length) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;

private:
    static constexpr bool kShift = Op == EBitOperation::kShiftLeft || Op == EBitOperation::kShiftRight;

    template <class Int>
    Int Evaluate(RecID recID);
    i64 Shifted(RecID recID);
    // Worked out once the arguments are prepared: whether argument 1 or 2 gives unsigned
    // 64-bit integers, and whether the result does.
    bool IsUnsignedArgument(u32 position);
    bool GivesUnsigned();

    bool mUnsignedKnown = false;
    bool mUnsignedFirst = false;
    bool mUnsignedSecond = false;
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
