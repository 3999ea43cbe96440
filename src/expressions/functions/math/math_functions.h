#pragma once

#include <cmath>
#include <span>

#include "expressions/functions/arithmetic/arithmetic_operators.h"
#include "expressions/functions/function_table.h"
#include "expressions/result_kinds.h"

namespace kor {

// Powers of ten from 10^0 to 10^31 for rounding, each the product of the one before and 10.0
// (so from 10^25 on some lie one unit in the last place below the exact power). Filled once
// by `InitPowersOfTen` at engine start-up, before any expression runs.
inline constexpr u32 kPowersOfTenCount = 32;
extern double gPowersOfTen[kPowersOfTenCount];
void InitPowersOfTen() noexcept;

// Whether a value lies in a function's domain; outside it the result is NULL.
using MathDomain = bool (*)(double) noexcept;

namespace math {
// The domain of a function defined for every value.
inline bool Anywhere(double) noexcept { return true; }
}  // namespace math

// A double function of one double argument, such as sin or sqrt; its integers are the
// result cut toward zero.
template <FunctionName Name, double (*Formula)(double) noexcept, MathDomain Domain = math::Anywhere>
class ENode_Func_UnaryMath final : public ENode_Func_Double {
public:
    ENode_Func_UnaryMath() noexcept {
        put_Name(Name.value);
        put_Limits(1, 1);
    }

    double get_Double(RecID recID) override {
        const double x = ArgDouble(1, recID);
        if (IsNull()) return 0.0;
        if (!Domain(x)) return NullResult<double>();
        return Formula(x);
    }
};

namespace math {
inline double Sqrt(double x) noexcept { return std::sqrt(x); }
inline double Ceil(double x) noexcept { return std::ceil(x); }
inline double Floor(double x) noexcept { return std::floor(x); }
inline double Exp(double x) noexcept { return std::exp(x); }
inline double Ln(double x) noexcept { return std::log(x); }
double Log2(double x) noexcept;
inline double Log10(double x) noexcept { return std::log10(x); }
inline double Radians(double x) noexcept { return x / 180.0 * 3.141592653589793; }
inline double Sin(double x) noexcept { return std::sin(x); }
inline double Cos(double x) noexcept { return std::cos(x); }
inline double Tan(double x) noexcept { return std::tan(x); }
inline double ASin(double x) noexcept { return std::asin(x); }
inline double ACos(double x) noexcept { return std::acos(x); }
inline double ATan(double x) noexcept { return std::atan(x); }
inline double Sinh(double x) noexcept { return std::sinh(x); }
inline double Cosh(double x) noexcept { return std::cosh(x); }
inline double Tanh(double x) noexcept { return std::tanh(x); }

inline bool NotNegative(double x) noexcept { return !(x < 0.0); }
inline bool Positive(double x) noexcept { return !(x <= 0.0); }
inline bool UnitRange(double x) noexcept { return !(x < -1.0 || x > 1.0); }
inline bool Finite(double x) noexcept { return !std::isinf(x); }
}  // namespace math

using ENode_Func_Sqrt = ENode_Func_UnaryMath<"Sqrt", math::Sqrt, math::NotNegative>;
using ENode_Func_Exp = ENode_Func_UnaryMath<"Exp", math::Exp>;
using ENode_Func_Ln = ENode_Func_UnaryMath<"Ln", math::Ln, math::Positive>;
using ENode_Func_Log2 = ENode_Func_UnaryMath<"Log2", math::Log2, math::Positive>;
using ENode_Func_Log10 = ENode_Func_UnaryMath<"Log10", math::Log10, math::Positive>;
using ENode_Func_Radians = ENode_Func_UnaryMath<"Radians", math::Radians>;
using ENode_Func_Sin = ENode_Func_UnaryMath<"Sin", math::Sin, math::Finite>;
using ENode_Func_Cos = ENode_Func_UnaryMath<"Cos", math::Cos, math::Finite>;
using ENode_Func_Tan = ENode_Func_UnaryMath<"Tan", math::Tan, math::Finite>;
using ENode_Func_ASin = ENode_Func_UnaryMath<"ASin", math::ASin, math::UnitRange>;
using ENode_Func_ACos = ENode_Func_UnaryMath<"ACos", math::ACos, math::UnitRange>;
using ENode_Func_ATan = ENode_Func_UnaryMath<"ATan", math::ATan>;
using ENode_Func_Sinh = ENode_Func_UnaryMath<"Sinh", math::Sinh>;
using ENode_Func_Cosh = ENode_Func_UnaryMath<"Cosh", math::Cosh>;
using ENode_Func_Tanh = ENode_Func_UnaryMath<"Tanh", math::Tanh>;

enum class ESignedOperation : u8 { kAbs, kNeg };

// Whether a function's one argument gives unsigned 64-bit integers, asked of the argument
// once, at the first negative value read after the node was prepared: such a value is one
// from 2^63 on, read as negative bits.
class UnsignedArgument {
public:
    void Forget() noexcept { mKnown = false; }
    bool Holds(I_ENode& argument) {
        if (!mKnown) {
            mHolds = HoldsUnsigned64(argument);
            mKnown = true;
        }
        return mHolds;
    }

private:
    bool mKnown = false;
    bool mHolds = false;
};

// The absolute value and the unary minus: a result of the argument's kind, computed at each
// width from the argument read at that width. The smallest integer of a width is its own
// negation and absolute value; a double argument is cut only in the result.
template <ESignedOperation Op>
class ENode_Func_Signed final : public ENode_Func_Num {
public:
    // abs, made by name; its argument is set afterwards.
    ENode_Func_Signed() noexcept requires(Op == ESignedOperation::kAbs);
    // The unary minus, made by the operator factory.
    explicit ENode_Func_Signed(smart_ptr<I_ENode> argument) requires(Op == ESignedOperation::kNeg);

    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    // The negation of either zero is 0.0.
    double get_Double(RecID recID) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;

private:
    template <class Int>
    Int Integer(RecID recID);

    UnsignedArgument mUnsigned;
};

using ENode_Func_Abs = ENode_Func_Signed<ESignedOperation::kAbs>;
using ENode_Func_Neg = ENode_Func_Signed<ESignedOperation::kNeg>;

extern template class ENode_Func_Signed<ESignedOperation::kAbs>;
extern template class ENode_Func_Signed<ESignedOperation::kNeg>;

// 1 for a value above 0, 0 for either zero, -1 for any value below 0. An integer argument is
// read whole at either width, an unsigned one as its value, any other as a double, so that the
// sign of -0.5 is -1.
class ENode_Func_Sign final : public ENode_Func_Int {
public:
    ENode_Func_Sign() noexcept;
    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    // A date or time argument is refused, as by the other functions of numbers.
    smart_ptr<I_ENode> Prepare(Environment* environment) override;

private:
    i32 Sign(RecID recID);

    UnsignedArgument mUnsigned;
};

// The argument times itself, of the argument's kind. An integer is squared exactly, and a
// square beyond 64 bits is refused as a product is; the 32-bit getter keeps its low bits. A
// double is squared in double and cut only in the result.
class ENode_Func_Square final : public ENode_Func_Num {
public:
    ENode_Func_Square() noexcept;
    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;

private:
    UnsignedArgument mUnsigned;
};

// The first argument raised to the second. A zero base gives 0 for a positive exponent, 1
// for a zero one and NULL for a negative one; a negative base has no real power but a whole
// one, and gives NULL for any other.
class ENode_Func_Pow final : public ENode_Func_Double {
public:
    ENode_Func_Pow() noexcept;
    double get_Double(RecID recID) override;
};

// The natural logarithm of one argument, or with two the logarithm of the second to the
// base of the first. An argument of 0 or below, and a base of 1, give NULL.
class ENode_Func_Log final : public ENode_Func_Double {
public:
    ENode_Func_Log() noexcept;
    double get_Double(RecID recID) override;
};

// The whole number next to the argument, upward or downward, of the argument's kind: an integer
// is its own, exact at every size (an unsigned one beyond the signed range is refused, as any
// result beyond it is), and a double gives a double.
template <FunctionName Name, double (*Formula)(double) noexcept>
class ENode_Func_WholePart final : public ENode_Func_Num {
public:
    ENode_Func_WholePart() noexcept {
        put_Name(Name.value);
        put_Limits(1, 1);
    }

    i32 get_Long(RecID recID) override {
        if (get_DataType() == kDataDouble) return TruncateDouble<i32>(get_Double(recID));
        return static_cast<i32>(get_LLong(recID));
    }
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override {
        mUnsigned.Forget();
        return ENode_Func_Num::Prepare(environment);
    }

private:
    UnsignedArgument mUnsigned;
};

using ENode_Func_Ceil = ENode_Func_WholePart<"Ceil", math::Ceil>;
using ENode_Func_Floor = ENode_Func_WholePart<"Floor", math::Floor>;

extern template class ENode_Func_WholePart<"Ceil", math::Ceil>;
extern template class ENode_Func_WholePart<"Floor", math::Floor>;

enum class ERounding : u8 { kRound, kTruncate };

// Rounds or truncates to a number of decimals, 0 by default; a negative number of decimals
// works left of the point. Ties go away from zero, so round(-2.5) is -3; truncation goes
// toward zero. The result has the argument's kind: an integer is rounded as an integer, exactly
// at every size (a result beyond 64 bits is refused), and a double as a double, where a scale
// beyond what a double holds leaves the value as it is.
class ENode_Func_Round final : public ENode_Func_Num {
public:
    explicit ENode_Func_Round(ERounding rounding) noexcept;
    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;

private:
    // The count of places, held within a range past which every double is its own rounding.
    i32 Decimals(RecID recID);
    i64 RoundWhole(RecID recID);
    double RoundReal(RecID recID);

    const bool mTruncate;
    UnsignedArgument mUnsigned;
};

// The mathematics functions SQL calls by name, with their synonyms.
std::span<const BuiltinFunction> MathFunctions() noexcept;

}  // namespace kor
