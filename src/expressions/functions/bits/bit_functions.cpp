/*
 * Computes AND, OR, XOR, NOT, the count of set bits and both shifts, with one class template
 * instantiated per operation. The logical operations and the count go through Evaluate at 32 or 64
 * bits, while both shifts reduce to a signed left count that Shift applies at 64 bits. Values
 * travel as signed integers; whether a negative one really stands for 2^63 or more is answered by
 * GivesUnsigned, which the double, the text and the field type consult. That answer rests on flags
 * cached at first use and cleared by Prepare.
 */
#include "expressions/functions/bits/bit_functions.h"

#include <bit>
#include <limits>
#include <type_traits>

#include "expressions/functions/arithmetic/arithmetic_operators.h"
#include "kshared/text/number_text.h"

namespace kor {

namespace {

struct BitTraits {
    const char* name;
    u16 arguments;
};

constexpr BitTraits Traits(EBitOperation op) noexcept {
    switch (op) {
        case EBitOperation::kAnd:
            return {"BitAnd", 2};
        case EBitOperation::kOr:
            return {"BitOr", 2};
        case EBitOperation::kXor:
            return {"BitXor", 2};
        case EBitOperation::kNot:
            return {"BitNot", 1};
        case EBitOperation::kCount:
            return {"BitCount", 1};
        case EBitOperation::kShiftLeft:
            return {"ShiftLeft", 2};
        case EBitOperation::kShiftRight:
            return {"ShiftRight", 2};
    }
    return {};
}

constexpr i64 kShiftWidth = 64;

// `value` shifted by `count` places, left for a positive count and right for a negative one;
// the bits shifted out of 64 are gone. `logical` shifts zeros in from the left, else copies of
// the sign bit.
i64 Shift(i64 value, i64 count, bool logical) noexcept {
    // The limits are tested first because C++ leaves a shift by 64 or more places undefined. They
    // also keep -count below 64 in the right shifts.
    if (count >= kShiftWidth) return 0;
    if (count >= 0) return static_cast<i64>(static_cast<u64>(value) << count);
    // A negative value shifted right arithmetically ends as copies of its sign bit, hence -1; any
    // other value ends as 0.
    if (count <= -kShiftWidth) return logical || value >= 0 ? 0 : -1;
    if (logical) return static_cast<i64>(static_cast<u64>(value) >> -count);
    // Arithmetic on signed values, as C++20 defines it.
    return value >> -count;
}

template <EBitOperation Op, class Int>
Int Combine(Int a, Int b) noexcept {
    if constexpr (Op == EBitOperation::kAnd) return a & b;
    if constexpr (Op == EBitOperation::kOr) return a | b;
    if constexpr (Op == EBitOperation::kXor) return a ^ b;
    // Not reached at run time, but the getters' final return still instantiates this template for
    // the shifts, which need a value to return.
    return a;
}

}  // namespace

template <EBitOperation Op>
ENode_Func_Bits<Op>::ENode_Func_Bits() noexcept
    requires(Op != EBitOperation::kShiftLeft && Op != EBitOperation::kShiftRight) {
    put_Name(Traits(Op).name);
    put_Limits(Traits(Op).arguments, Traits(Op).arguments);
}

template <EBitOperation Op>
ENode_Func_Bits<Op>::ENode_Func_Bits(smart_ptr<I_ENode> a1,
                                     smart_ptr<I_ENode> a2) requires(Op == EBitOperation::kShiftLeft ||
                                                                     Op == EBitOperation::kShiftRight)
    : ENode_Func_Int(std::move(a1), std::move(a2)) {
    put_Name(Traits(Op).name);
    put_Limits(2, 2);
}

// Asks both arguments once and keeps the answers. NOT and the count have no second argument, so
// Argument(2) is touched only after the count has been checked.
template <EBitOperation Op>
bool ENode_Func_Bits<Op>::IsUnsignedArgument(u32 position) {
    if (!mUnsignedKnown) {
        mUnsignedFirst = HoldsUnsigned64(Argument(1));
        mUnsignedSecond = get_ArgumentCount() > 1 && HoldsUnsigned64(Argument(2));
        mUnsignedKnown = true;
    }
    return position == 1 ? mUnsignedFirst : mUnsignedSecond;
}

template <EBitOperation Op>
bool ENode_Func_Bits<Op>::GivesUnsigned() {
    // A bit count is at most 64, so it needs no unsigned reading whatever its argument is. A shift
    // takes its signedness from the shifted value alone, not from the count.
    if constexpr (Op == EBitOperation::kCount) {
        return false;
    } else if constexpr (kShift) {
        return IsUnsignedArgument(1);
    } else {
        return IsUnsignedArgument(1) || (get_ArgumentCount() > 1 && IsUnsignedArgument(2));
    }
}

// Turns either operator into one count for Shift, positive meaning left: a right shift by 3 passes
// -3, and a right shift by -2 passes 2.
template <EBitOperation Op>
i64 ENode_Func_Bits<Op>::Shifted(RecID recID) {
    const i64 value = ArgLLong(1, recID);
    if (IsNull()) return 0;
    const i64 count = ArgLLong(2, recID);
    if (IsNull()) return 0;
    i64 left;
    // Without this case an unsigned count of 2^64 - 1, whose bits read as -1, would shift one
    // place in the opposite direction.
    if (count < 0 && IsUnsignedArgument(2)) {
        // A count from 2^63 on, read as negative bits, shifts every bit out.
        left = Op == EBitOperation::kShiftLeft ? kShiftWidth : -kShiftWidth;
    } else if (Op == EBitOperation::kShiftLeft) {
        left = count;
    } else {
        // The lowest i64 has no positive counterpart, so negating it would overflow; 64 places
        // already shift everything out.
        left = count == std::numeric_limits<i64>::min() ? kShiftWidth : -count;
    }
    // Zeros are asked for only when the sign bit is set on an unsigned value, as both kinds of
    // right shift agree otherwise. Shifting 2^64 - 1 right by 60 gives 15, while a signed -1 stays
    // -1.
    return Shift(value, left, value < 0 && IsUnsignedArgument(1));
}

template <EBitOperation Op>
template <class Int>
Int ENode_Func_Bits<Op>::Evaluate(RecID recID) {
    const auto read = [this, recID](u32 position) -> Int {
        if constexpr (sizeof(Int) == 4) {
            return ArgLong(position, recID);
        } else {
            return ArgLLong(position, recID);
        }
    };
    const Int first = read(1);
    if (IsNull()) return 0;
    if constexpr (Op == EBitOperation::kNot) {
        return static_cast<Int>(~first);
    } else if constexpr (Op == EBitOperation::kCount) {
        // std::popcount accepts only unsigned types. The width matters for negative input: -1
        // counts 32 bits through get_Long and 64 through get_LLong.
        return static_cast<Int>(std::popcount(static_cast<std::make_unsigned_t<Int>>(first)));
    } else {
        const Int second = read(2);
        if (IsNull()) return 0;
        return Combine<Op>(first, second);
    }
}

template <EBitOperation Op>
i32 ENode_Func_Bits<Op>::get_Long(RecID recID) {
    // A shift narrows its 64-bit result, as arithmetic does.
    if constexpr (kShift) return static_cast<i32>(Shifted(recID));
    return Evaluate<i32>(recID);
}

template <EBitOperation Op>
i64 ENode_Func_Bits<Op>::get_LLong(RecID recID) {
    if constexpr (kShift) return Shifted(recID);
    return Evaluate<i64>(recID);
}

template <EBitOperation Op>
double ENode_Func_Bits<Op>::get_Double(RecID recID) {
    const i64 bits = get_LLong(recID);
    // Bits of all ones become about 1.8e19 for an unsigned result and -1.0 for a signed one.
    return bits < 0 && GivesUnsigned() ? static_cast<double>(static_cast<u64>(bits)) : static_cast<double>(bits);
}

template <EBitOperation Op>
UChar* ENode_Func_Bits<Op>::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    const i64 bits = get_LLong(recID);
    // IsNull is asked after get_LLong, which settles it. Only an unsigned result from 2^63 on
    // needs its own digits; for the rest the signed text is the same.
    if (IsNull() || bits >= 0 || !GivesUnsigned()) return ENode_Func_Int::CopyString(recID, buffer, capacity);
    UChar text[kTextRoom];
    const UChar* end = u_ulltous(static_cast<u64>(bits), text);
    return CopyTextToBuffer(text, static_cast<size_t>(end - text), buffer, capacity);
}

// HoldsUnsigned64 reads this type from nodes that are not columns, so an unsigned result stays
// unsigned inside a further bit function or arithmetic operator.
template <EBitOperation Op>
VALUE_TYPE ENode_Func_Bits<Op>::get_FieldType(u16& flag, u32& length) {
    if (!GivesUnsigned()) return ENode_Func_Int::get_FieldType(flag, length);
    flag = 1;
    return kTypeULLong;
}

template <EBitOperation Op>
smart_ptr<I_ENode> ENode_Func_Bits<Op>::Prepare(Environment* environment) {
    // Dropped so that a node prepared again asks its arguments anew.
    mUnsignedKnown = false;
    ENode_Func::Prepare(environment);
    RefuseDateArguments(*this);
    return nullptr;
}

// The header declares these extern, so each operation needs its line here to link.
template class ENode_Func_Bits<EBitOperation::kAnd>;
template class ENode_Func_Bits<EBitOperation::kOr>;
template class ENode_Func_Bits<EBitOperation::kXor>;
template class ENode_Func_Bits<EBitOperation::kNot>;
template class ENode_Func_Bits<EBitOperation::kCount>;
template class ENode_Func_Bits<EBitOperation::kShiftLeft>;
template class ENode_Func_Bits<EBitOperation::kShiftRight>;

// The shifts have no entry, as their nodes cannot be built without operands. The counts here
// repeat those in Traits, and the two must agree.
std::span<const BuiltinFunction> BitFunctions() noexcept {
    static constexpr BuiltinFunction kTable[] = {
        {"bit_and", 2, 2, &MakeFunctionNode<ENode_Func_BitAnd>},
        {"bit_or", 2, 2, &MakeFunctionNode<ENode_Func_BitOr>},
        {"bit_xor", 2, 2, &MakeFunctionNode<ENode_Func_BitXor>},
        {"bit_not", 1, 1, &MakeFunctionNode<ENode_Func_BitNot>},
        {"bit_count", 1, 1, &MakeFunctionNode<ENode_Func_BitCount>},
    };
    return kTable;
}

}  // namespace kor
