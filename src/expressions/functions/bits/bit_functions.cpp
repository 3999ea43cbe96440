#include "expressions/functions/bits/bit_functions.h"

#include <bit>
#include <type_traits>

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

template <class Int>
Int ShiftLeft(Int value, Int count) noexcept {
    using U = std::make_unsigned_t<Int>;
    constexpr unsigned kBits = sizeof(Int) * 8;
    unsigned by;
    if constexpr (kBits == 32) {
        by = static_cast<unsigned>(count) & 31u;
    } else {
        by = static_cast<unsigned>(count) & 0xFFu;
        if (by >= kBits) return 0;
    }
    return static_cast<Int>(static_cast<U>(value) << by);
}

template <class Int>
Int ShiftRight(Int value, Int count) noexcept {
    constexpr unsigned kBits = sizeof(Int) * 8;
    unsigned by;
    if constexpr (kBits == 32) {
        by = static_cast<unsigned>(count) & 31u;
    } else {
        by = static_cast<unsigned>(count) & 0xFFu;
        if (by >= kBits) return value < 0 ? Int{-1} : Int{0};
    }
    // Arithmetic on signed values, as C++20 defines it.
    return static_cast<Int>(value >> by);
}

template <EBitOperation Op, class Int>
Int Combine(Int a, Int b) noexcept {
    if constexpr (Op == EBitOperation::kAnd) return a & b;
    if constexpr (Op == EBitOperation::kOr) return a | b;
    if constexpr (Op == EBitOperation::kXor) return a ^ b;
    if constexpr (Op == EBitOperation::kShiftLeft) return ShiftLeft(a, b);
    if constexpr (Op == EBitOperation::kShiftRight) return ShiftRight(a, b);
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
        return static_cast<Int>(std::popcount(static_cast<std::make_unsigned_t<Int>>(first)));
    } else {
        const Int second = read(2);
        if (IsNull()) return 0;
        return Combine<Op>(first, second);
    }
}

template <EBitOperation Op>
i32 ENode_Func_Bits<Op>::get_Long(RecID recID) {
    return Evaluate<i32>(recID);
}

template <EBitOperation Op>
i64 ENode_Func_Bits<Op>::get_LLong(RecID recID) {
    return Evaluate<i64>(recID);
}

template <EBitOperation Op>
smart_ptr<I_ENode> ENode_Func_Bits<Op>::Prepare(Environment* environment) {
    ENode_Func::Prepare(environment);
    RefuseDateArguments(*this);
    return nullptr;
}

template class ENode_Func_Bits<EBitOperation::kAnd>;
template class ENode_Func_Bits<EBitOperation::kOr>;
template class ENode_Func_Bits<EBitOperation::kXor>;
template class ENode_Func_Bits<EBitOperation::kNot>;
template class ENode_Func_Bits<EBitOperation::kCount>;
template class ENode_Func_Bits<EBitOperation::kShiftLeft>;
template class ENode_Func_Bits<EBitOperation::kShiftRight>;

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
