#pragma once

#include <span>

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
// argument is refused when the node is prepared: dateadd and datediff count in days.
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

private:
    bool mComputesInDouble = false;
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

// The arithmetic functions SQL calls by name: "mod".
std::span<const BuiltinFunction> ArithmeticFunctions() noexcept;

}  // namespace kor
