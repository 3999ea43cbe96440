#pragma once

#include <span>
#include <vector>

#include "expressions/factories/operator_codes.h"
#include "expressions/functions/function_table.h"

namespace kor {

// The arithmetic operators +, -, *, / and % over two or more arguments, worked left to
// right: the first argument, then each following one combined into the running result.
//
// A node of integer kind computes from its arguments read as integers, at the width asked for
// (its double getter reads them at 64 bits), and wraps around in two's complement: 7 / 2 is 3
// whoever reads it. A node whose data kind is double, or that has a double argument, computes
// in double at every width, and its integer getters cut only the result: d * '2' and '2' * d
// give the same number. A text argument counts as a double: it gives the number it spells, and
// one that spells none is refused. A zero divisor makes the result NULL. A date or time
// argument is refused when the node is prepared: dateadd and datediff count in days. An
// unsigned 64-bit argument counts as its value, not its bits: `ull + 1` of 2^64 - 1 is refused,
// as any integer result beyond the signed 64-bit range is.
class ENode_Func_Oper : public ENode_Func {
public:
    static constexpr u32 kTextRoom = 30;

    ENode_Func_Oper(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2);

    // The decimal text of the 64-bit value for an integer kind, else the double's text.
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    // Room for either text, whatever the arguments' own lengths.
    u32 ComputeMaxLength(RecID) override { return kTextRoom; }
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    // Merges nested operators of the same code where that keeps the value, then replaces an
    // operator of constant arguments by the constant of its value (a NULL stays NULL), or
    // folds the constant arguments of a sum or product into one. A date or time argument is
    // refused first, as `Prepare` refuses it, so that no fold hides it in a number.
    smart_ptr<I_ENode> Simplify() override;

    virtual u32 get_OperatorCode() = 0;

    // Also notes whether a double argument makes the integer getters compute in double, which
    // a text argument after it would otherwise hide from the inferred kind.
    void InferDataType() override;

protected:
    ENode_Func_Oper() noexcept = default;

    bool ComputesInDouble() { return get_DataType() == kDataDouble || mComputesInDouble; }
    // Whether an argument holds unsigned 64-bit integers (`HoldsUnsigned64`), worked out at
    // the first integer evaluation after the arguments were prepared or changed.
    bool HasUnsignedArgument();
    bool IsUnsignedArgument(u32 position) const noexcept { return mUnsigned[position - 1]; }

private:
    bool mComputesInDouble = false;
    bool mUnsignedKnown = false;
    bool mHasUnsigned = false;
    std::vector<bool> mUnsigned;
};

enum class EArithmetic : u8 { kPlus, kMinus, kMult, kDiv, kMod };

template <EArithmetic Op>
class ENode_Func_Arithmetic final : public ENode_Func_Oper {
public:
    ENode_Func_Arithmetic(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2);
    // For the function "mod", whose arguments the caller sets.
    ENode_Func_Arithmetic() noexcept requires(Op == EArithmetic::kMod);

    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    u32 get_OperatorCode() override;
    MergeRule get_MergeRule() override;

private:
    template <class T>
    T Evaluate(RecID recID);
    // The integer road when an argument is unsigned: each value as it is, the result refused
    // when 64 signed bits cannot hold it.
    i64 EvaluateWide(RecID recID);
};

using ENode_Func_Plus = ENode_Func_Arithmetic<EArithmetic::kPlus>;
using ENode_Func_Minus = ENode_Func_Arithmetic<EArithmetic::kMinus>;
using ENode_Func_Mult = ENode_Func_Arithmetic<EArithmetic::kMult>;
using ENode_Func_Div = ENode_Func_Arithmetic<EArithmetic::kDiv>;
using ENode_Func_Mod = ENode_Func_Arithmetic<EArithmetic::kMod>;

extern template class ENode_Func_Arithmetic<EArithmetic::kPlus>;
extern template class ENode_Func_Arithmetic<EArithmetic::kMinus>;
extern template class ENode_Func_Arithmetic<EArithmetic::kMult>;
extern template class ENode_Func_Arithmetic<EArithmetic::kDiv>;
extern template class ENode_Func_Arithmetic<EArithmetic::kMod>;

// Whether `node` gives unsigned 64-bit integers: a ULLong or OID column, a constant above the
// signed range, a CAST to ULLONG. Their values from 2^63 on read as negative bits.
bool HoldsUnsigned64(I_ENode& node);
// Refuses `name` of an unsigned value that 64 signed bits cannot hold: 0x62507 naming
// "name(value)".
[[noreturn]] void ThrowUnsignedOverflow(u64 value, const char* name);

// The arithmetic functions SQL calls by name: "mod".
std::span<const BuiltinFunction> ArithmeticFunctions() noexcept;

}  // namespace kor
