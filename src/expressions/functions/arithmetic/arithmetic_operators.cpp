/*
 * Evaluates +, -, *, / and % as expression nodes, combining the arguments from left to right in
 * 64-bit integers or in double. InferDataType settles whether a node works in double, and the
 * getters use that to pick an Evaluate instantiation, narrowing or converting its result where
 * needed. Integer evaluation moves to 128-bit steps in EvaluateWide once an argument holds
 * unsigned 64-bit values, a fact cached until Prepare or Simplify drops it. Simplify runs the same
 * getters on record 0 to turn an all-constant node into a constant. NULL is node state beside the
 * returned value, so a value is read first and IsNull asked afterwards.
 */
#include "expressions/functions/arithmetic/arithmetic_operators.h"

#include <cmath>
#include <limits>
#include <string>

#include "expressions/constants.h"
#include "expressions/functions/integer_wrap.h"
#include "expressions/result_kinds.h"
#include "kshared/base/exception.h"
#include "kshared/values/type_names.h"
#include "kshared/values/value_errors.h"
#include "search/predicates/operand_order.h"

namespace kor {

namespace {

struct OperatorTraits {
    const char* name;
    u32 code;
    EMergePlaces places;  // where a nested operator of the same code may be merged
};

// Sums and products can absorb a nested node at any position, since a + (b + c) is a + b + c. The
// others take one only as their first argument: (9 - 4) - 2 and 9 - 4 - 2 are both 3, while 9 - (4
// - 2) is 7.
constexpr OperatorTraits Traits(EArithmetic op) noexcept {
    switch (op) {
        case EArithmetic::kPlus:
            return {"+", kOperatorPlus, EMergePlaces::kAnywhere};
        case EArithmetic::kMinus:
            return {"-", kOperatorMinus, EMergePlaces::kFirstOnly};
        case EArithmetic::kMult:
            return {"*", kOperatorMult, EMergePlaces::kAnywhere};
        case EArithmetic::kDiv:
            return {"/", kOperatorDiv, EMergePlaces::kFirstOnly};
        case EArithmetic::kMod:
            return {"%", kOperatorMod, EMergePlaces::kFirstOnly};
    }
    return {};
}

// One step of the left-to-right evaluation. Doubles go through std::fmod because C++ has no % for
// them; the result takes the sign of the dividend, so -7.5 and 2 give -1.5.
template <EArithmetic Op, class T>
T Combine(T running, T next) {
    if constexpr (std::is_floating_point_v<T>) {
        if constexpr (Op == EArithmetic::kPlus) return running + next;
        if constexpr (Op == EArithmetic::kMinus) return running - next;
        if constexpr (Op == EArithmetic::kMult) return running * next;
        if constexpr (Op == EArithmetic::kDiv) return running / next;
        if constexpr (Op == EArithmetic::kMod) return std::fmod(running, next);
    } else {
        if constexpr (Op == EArithmetic::kPlus) return CheckedAdd(running, next);
        if constexpr (Op == EArithmetic::kMinus) return CheckedSubtract(running, next);
        if constexpr (Op == EArithmetic::kMult) return CheckedMultiply(running, next);
        if constexpr (Op == EArithmetic::kDiv) return CheckedDivide(running, next);
        if constexpr (Op == EArithmetic::kMod) return WrapRemainder(running, next);
    }
}

constexpr u16 kOperatorMinimum = 2;

__extension__ typedef __int128 Wide;

// std::to_string has no 128-bit overload, so a value is printed through u64 or i64 when one of
// them holds it: 2^64 - 1 gives 18446744073709551615.
std::string WideText(Wide value) {
    if (value >= 0 && value <= static_cast<Wide>(~u64{0})) return std::to_string(static_cast<u64>(value));
    if (value < 0 && value >= static_cast<Wide>(std::numeric_limits<i64>::min()))
        return std::to_string(static_cast<i64>(value));
    return value < 0 ? "-170141183460469231731687303715884105728" : "170141183460469231731687303715884105727";
}

[[noreturn]] void ThrowWideOverflow(Wide a, const char* op, Wide b) {
    const std::string text = WideText(a) + " " + op + " " + WideText(b);
    throw xValueError(err::kValueError, text.c_str(), TypeCodeName(kTypeLLong));
}

// Even 128 bits can overflow here: two factors of 2^64 - 1 already pass 2^127. Division and
// remainder need no such check, because their running value starts within 64 bits and never grows
// in magnitude. The caller must have ruled out a zero `next`.
template <EArithmetic Op>
Wide CombineWide(Wide running, Wide next) {
    Wide out = 0;
    bool overflow = false;
    if constexpr (Op == EArithmetic::kPlus) overflow = __builtin_add_overflow(running, next, &out);
    if constexpr (Op == EArithmetic::kMinus) overflow = __builtin_sub_overflow(running, next, &out);
    if constexpr (Op == EArithmetic::kMult) overflow = __builtin_mul_overflow(running, next, &out);
    if constexpr (Op == EArithmetic::kDiv) out = running / next;
    if constexpr (Op == EArithmetic::kMod) out = running % next;
    if (overflow) ThrowWideOverflow(running, Traits(Op).name, next);
    return out;
}

}  // namespace

// A column is recognised directly; another integer node answers through the type its get_FieldType
// returns, which is how a cast or a bit function passes its unsignedness to the operator around
// it. The flag and length it fills in are not used.
bool HoldsUnsigned64(I_ENode& node) {
    if (node.get_DataType() != kDataInteger) return false;
    if (IsUnsigned64Column(node)) return true;
    u16 flag = 0;
    u32 length = 0;
    const VALUE_TYPE type = node.get_FieldType(flag, length);
    return type == kTypeULLong;
}

void ThrowUnsignedOverflow(u64 value, const char* name) {
    const std::string text = std::string(name) + "(" + std::to_string(value) + ")";
    throw xValueError(err::kValueError, text.c_str(), TypeCodeName(kTypeLLong));
}

// A null `op` selects the one-operand text and leaves `b` unused; otherwise `name` is unused and
// the text reads like "2147483647 + 1". `wide` affects only the type named in the error.
void ThrowIntegerOverflow(i64 a, const char* op, i64 b, bool wide, const char* name) {
    std::string text;
    if (op != nullptr)
        text = std::to_string(a) + " " + op + " " + std::to_string(b);
    else
        text = std::string(name) + "(" + std::to_string(a) + ")";
    throw xValueError(err::kValueError, text.c_str(), TypeCodeName(wide ? kTypeLLong : kTypeLong));
}

ENode_Func_Oper::ENode_Func_Oper(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2)
    : ENode_Func(std::move(a1), std::move(a2)) {
    mLengthState = kLengthFixed;
    mMaxLength = kTextRoom;
}

// The getter has to run before IsNull, because evaluating the record is what settles the NULL
// state. A NULL falls through to the last line, which copies an empty text.
UChar* ENode_Func_Oper::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    if (get_DataType() == kDataInteger) {
        const i64 value = get_LLong(recID);
        if (!IsNull()) return CopyIntegerText(value, buffer, capacity);
    } else {
        const double value = get_Double(recID);
        if (!IsNull()) return CopyDoubleText(value, buffer, capacity);
    }
    return CopyTextToBuffer(nullptr, 0, buffer, capacity);
}

void ENode_Func_Oper::InferDataType() {
    ENode_Func::InferDataType();
    // A text argument gives the number it spells, which need not be whole.
    if (mDataType == kDataString) mDataType = kDataDouble;
    mComputesInDouble = mDataType == kDataDouble;
    // The search is skipped when the kind is already double, and it ends at the first double
    // argument.
    for (u32 i = 1; i <= get_ArgumentCount() && !mComputesInDouble; ++i)
        mComputesInDouble = Argument(i).get_DataType() == kDataDouble;
}

// Stores one flag per argument, position 1 at index 0. IsUnsignedArgument indexes the vector
// without filling it, so this must have run since the arguments last changed; Evaluate calls it
// before it enters EvaluateWide.
bool ENode_Func_Oper::HasUnsignedArgument() {
    if (!mUnsignedKnown) {
        const u32 count = get_ArgumentCount();
        mUnsigned.assign(count, false);
        mHasUnsigned = false;
        for (u32 i = 1; i <= count; ++i) {
            mUnsigned[i - 1] = HoldsUnsigned64(Argument(i));
            mHasUnsigned = mHasUnsigned || mUnsigned[i - 1];
        }
        mUnsignedKnown = true;
    }
    return mHasUnsigned;
}

smart_ptr<I_ENode> ENode_Func_Oper::Prepare(Environment* environment) {
    ENode_Func::Prepare(environment);
    RefuseDateArguments(*this);
    // Cleared after the base class has prepared the arguments, so that the next integer evaluation
    // asks them in their prepared form.
    mUnsignedKnown = false;
    return nullptr;
}

smart_ptr<I_ENode> ENode_Func_Oper::Simplify() {
    RefuseDateArguments(*this);
    mUnsignedKnown = false;
    // Flattening comes first, so that the loop below also simplifies the arguments taken over from
    // nested operators.
    FlattenNested();
    for (u32 i = 1; i <= get_ArgumentCount(); ++i) {
        I_ENode& argument = Argument(i);
        if (argument.IsConstant()) continue;
        if (smart_ptr<I_ENode> replacement = argument.Simplify()) put_Argument(i, std::move(replacement));
    }
    // The flags go by position and by argument, so they are dropped again after each stage that
    // may replace, move or merge arguments.
    mUnsignedKnown = false;
    // A constant node gives the same value for every record, so record 0 stands for all. The new
    // constant keeps the node's kind, double or integer, even when the value is NULL; IsNull is
    // meaningful only after the getter above it has run.
    if (IsConstant()) {
        smart_ptr<ENode_Const> constant;
        if (get_DataType() == kDataDouble) {
            constant = new ENode_Double(get_Double(0));
        } else {
            constant = new ENode_Int(get_LLong(0));
        }
        if (IsNull()) constant->SetNull();
        return constant;
    }
    const u32 code = get_OperatorCode();
    // Constants can be gathered from any position only where order does not matter: 1 + x + 2 is x
    // + 3, but 1 - x - 2 is not x - 3.
    if (code == kOperatorPlus || code == kOperatorMult) FoldConstantArguments();
    mUnsignedKnown = false;
    return nullptr;
}

template <EArithmetic Op>
ENode_Func_Arithmetic<Op>::ENode_Func_Arithmetic(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2)
    : ENode_Func_Oper(std::move(a1), std::move(a2)) {
    put_Name(Traits(Op).name);
    put_Limits(kOperatorMinimum, kAnyCount);
}

template <EArithmetic Op>
ENode_Func_Arithmetic<Op>::ENode_Func_Arithmetic() noexcept requires(Op == EArithmetic::kMod) {
    put_Name(Traits(Op).name);
    put_Limits(kOperatorMinimum, kAnyCount);
}

// Adds, multiplies and so on in 128 bits, testing only the final result against the signed 64-bit
// range. An intermediate value may therefore leave that range: 2^64 - 1, minus 2^63 - 1, minus 1
// passes through 2^63 and ends at 2^63 - 1, which is accepted.
template <EArithmetic Op>
i64 ENode_Func_Arithmetic<Op>::EvaluateWide(RecID recID) {
    const auto read = [this, recID](u32 position) -> Wide {
        const i64 bits = ArgLLong(position, recID);
        // The detour through u64 keeps the value positive: bits of all ones widen to 2^64 - 1,
        // where widening the i64 directly would give -1.
        return IsUnsignedArgument(position) ? Wide{static_cast<u64>(bits)} : Wide{bits};
    };
    Wide running = read(1);
    if (IsNull()) return 0;
    Wide last = 0;
    const u32 count = get_ArgumentCount();
    for (u32 i = 2; i <= count; ++i) {
        const Wide next = read(i);
        if (IsNull()) return 0;
        if constexpr (Op == EArithmetic::kDiv || Op == EArithmetic::kMod) {
            if (next == 0) return NullResult<i64>();
        }
        last = next;
        running = CombineWide<Op>(running, next);
    }
    if (running < std::numeric_limits<i64>::min() || running > std::numeric_limits<i64>::max()) {
        if (count == 1) ThrowWideOverflow(running, Traits(Op).name, 0);
        // The last step made the result; its left side was the result before it.
        Wide before = running;
        // A sum or difference is undone from the result and the last operand: 2^64 - 1 plus 1
        // leaves running at 2^64 and last at 1, so the message reads "18446744073709551615 + 1".
        // With two arguments, the left side of the other operators is simply argument 1, read
        // again.
        if constexpr (Op == EArithmetic::kPlus) before = running - last;
        if constexpr (Op == EArithmetic::kMinus) before = running + last;
        if constexpr (Op == EArithmetic::kMult || Op == EArithmetic::kDiv || Op == EArithmetic::kMod)
            before = count == 2 ? read(1) : running;
        ThrowWideOverflow(before, Traits(Op).name, last);
    }
    return static_cast<i64>(running);
}

// Instantiated for i64 and double only. The first NULL argument ends the evaluation, and later
// ones are not read. Each step uses the result before it, so the integers 20 / 3 / 2 give 6, then
// 3.
template <EArithmetic Op>
template <class T>
T ENode_Func_Arithmetic<Op>::Evaluate(RecID recID) {
    if constexpr (std::is_same_v<T, i64>) {
        if (HasUnsignedArgument()) return EvaluateWide(recID);
    }
    const auto read = [this, recID](u32 position) -> T {
        if constexpr (std::is_same_v<T, i64>) return ArgLLong(position, recID);
        if constexpr (std::is_same_v<T, double>) return ArgDouble(position, recID);
    };
    T running = read(1);
    if (IsNull()) return T{};
    // A sum starts from 0, so that -0.0 alone sums to 0.0.
    if constexpr (Op == EArithmetic::kPlus) running = Combine<Op>(T{}, running);
    const u32 count = get_ArgumentCount();
    for (u32 i = 2; i <= count; ++i) {
        const T next = read(i);
        if (IsNull()) return T{};
        if constexpr (Op == EArithmetic::kDiv || Op == EArithmetic::kMod) {
            // Tested for doubles as well, so a division by 0.0 or -0.0 gives NULL instead of an
            // infinity or a NaN.
            if (next == T{}) return NullResult<T>();
        }
        running = Combine<Op>(running, next);
    }
    return running;
}

// The 32-bit getter narrows the 64-bit result, so that only a result that leaves 64 bits is
// refused.
template <EArithmetic Op>
i32 ENode_Func_Arithmetic<Op>::get_Long(RecID recID) {
    if (ComputesInDouble()) return TruncateDouble<i32>(Evaluate<double>(recID));
    // A 64-bit result of 4294967297, which is 2^32 + 1, comes back as 1.
    return static_cast<i32>(Evaluate<i64>(recID));
}

template <EArithmetic Op>
i64 ENode_Func_Arithmetic<Op>::get_LLong(RecID recID) {
    if (ComputesInDouble()) return TruncateDouble<i64>(Evaluate<double>(recID));
    return Evaluate<i64>(recID);
}

template <EArithmetic Op>
double ENode_Func_Arithmetic<Op>::get_Double(RecID recID) {
    // Integer operands are combined as integers even for a double reader, so 7 / 2 gives 3.0 here.
    // With a double argument the other branch runs, and 7.0 / 2 gives 3.5.
    if (get_DataType() == kDataInteger && !ComputesInDouble()) return static_cast<double>(Evaluate<i64>(recID));
    return Evaluate<double>(recID);
}

template <EArithmetic Op>
u32 ENode_Func_Arithmetic<Op>::get_OperatorCode() {
    return Traits(Op).code;
}

template <EArithmetic Op>
MergeRule ENode_Func_Arithmetic<Op>::get_MergeRule() {
    return {EMergeFamily::kOperator, Traits(Op).code, Traits(Op).places};
}

// The header declares these instantiations extern and the member definitions are in this source,
// so an operator added to EArithmetic needs its line here too, or its users fail to link.
template class ENode_Func_Arithmetic<EArithmetic::kPlus>;
template class ENode_Func_Arithmetic<EArithmetic::kMinus>;
template class ENode_Func_Arithmetic<EArithmetic::kMult>;
template class ENode_Func_Arithmetic<EArithmetic::kDiv>;
template class ENode_Func_Arithmetic<EArithmetic::kMod>;

// The table is static, so the returned span stays valid after the call. "mod" shares the node of
// %, including its open argument count: mod(17, 10, 4) is 17 % 10 = 7, then 7 % 4 = 3.
std::span<const BuiltinFunction> ArithmeticFunctions() noexcept {
    static constexpr BuiltinFunction kTable[] = {
        {"mod", kOperatorMinimum, ENode_Func::kAnyCount, &MakeFunctionNode<ENode_Func_Mod>},
    };
    return kTable;
}

}  // namespace kor
