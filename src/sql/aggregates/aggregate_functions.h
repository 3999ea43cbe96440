#pragma once

#include "sql/aggregates/aggregate_base.h"

namespace kor::ksql {

// COUNT(*): the number of rows of the group; never NULL, an unsigned 32-bit value.
class ENode_Func_CountStar final : public ENode_Func_Agr {
public:
    ENode_Func_CountStar();

protected:
    void ComputeGroup() override;
};

// COUNT(x): the rows where x is not NULL, or with DISTINCT the distinct non-NULL values of x.
class ENode_Func_Count final : public ENode_Func_Agr {
public:
    ENode_Func_Count(smart_ptr<I_ENode> argument, bool distinct, i32 kind);

protected:
    void ComputeGroup() override;
};

// MAX and MIN: the greatest or least non-NULL value of the argument, by the values' own
// comparison (texts by their collation), as a value of the argument's class; NULL when the
// group holds none. A constant argument is its own answer, also for a group without rows.
// DISTINCT changes nothing.
template <int kSign>
class ENode_Func_Extreme : public ENode_Func_Agr {
public:
    ENode_Func_Extreme(smart_ptr<I_ENode> argument, bool distinct, i32 kind);
    ENode_Func_Extreme(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, bool distinct);

    // A column argument gives its own column type (RecID as ULong, OID as LLong).
    VALUE_TYPE get_FieldType(u16& flag, u32& length) override;

protected:
    void ComputeGroup() override;

private:
    // The answer for a group that is the whole table, from the first or last key of the
    // column's index; false when no index can answer as a scan would.
    bool ComputeFromIndex();
    // The group's answer from one walk over a plain number column; false when none serves.
    bool ComputeByWalk();
};

class ENode_Func_Max final : public ENode_Func_Extreme<1> {
public:
    using ENode_Func_Extreme<1>::ENode_Func_Extreme;
};

class ENode_Func_Min final : public ENode_Func_Extreme<-1> {
public:
    using ENode_Func_Extreme<-1>::ENode_Func_Extreme;
};

// SUM: the non-NULL values added as 64-bit signed integers (wrapping at 64 bits), 64-bit
// unsigned integers or doubles, by the argument's class; never NULL, 0 without values. A text
// argument sums to 0. Date and time arguments are refused at preparation (0x42511).
class ENode_Func_Sum final : public ENode_Func_Agr {
public:
    ENode_Func_Sum(smart_ptr<I_ENode> argument, bool distinct, i32 kind);
    ENode_Func_Sum(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, bool distinct);

    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    // Double for a real argument, integer for every other.
    void InferDataType() override;
    // An unsigned column sums into an unsigned 64-bit column.
    VALUE_TYPE get_FieldType(u16& flag, u32& length) override;

protected:
    void ComputeGroup() override;
};

// AVG: the sum of the non-NULL values divided by their count, a double; NULL when only NULLs
// were seen or the argument is no number, 0.0 for a group without rows.
class ENode_Func_Avg final : public ENode_Func_Agr {
public:
    ENode_Func_Avg(smart_ptr<I_ENode> argument, bool distinct, i32 kind);
    ENode_Func_Avg(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, bool distinct);

    smart_ptr<I_ENode> Prepare(Environment* environment) override;

protected:
    void ComputeGroup() override;
};

// BIT_AND, BIT_OR and BIT_XOR: the non-NULL values combined bit by bit as unsigned 64-bit
// integers from the operation's start value, which is also the answer without values.
// Never NULL; the result is an unsigned 64-bit value. Like the statistics below, they refuse a
// date or time argument at preparation (0x0A000): its packed number is no quantity.
struct BitAndStep {
    static constexpr u64 kStart = ~u64{0};
    static u64 Apply(u64 acc, u64 v) noexcept { return acc & v; }
};
struct BitOrStep {
    static constexpr u64 kStart = 0;
    static u64 Apply(u64 acc, u64 v) noexcept { return acc | v; }
};
struct BitXorStep {
    static constexpr u64 kStart = 0;
    static u64 Apply(u64 acc, u64 v) noexcept { return acc ^ v; }
};

template <class Step, i32 kKindCode>
class ENode_Func_Bitwise : public ENode_Func_Agr {
public:
    explicit ENode_Func_Bitwise(smart_ptr<I_ENode> argument);

    smart_ptr<I_ENode> Prepare(Environment* environment) override;

    VALUE_TYPE get_FieldType(u16& flag, u32&) override {
        flag = 1;
        return kTypeULLong;
    }

protected:
    void ComputeGroup() override;
};

class ENode_Func_Bit_And final : public ENode_Func_Bitwise<BitAndStep, kAggBitAnd> {
public:
    using ENode_Func_Bitwise::ENode_Func_Bitwise;
};
class ENode_Func_Bit_Or final : public ENode_Func_Bitwise<BitOrStep, kAggBitOr> {
public:
    using ENode_Func_Bitwise::ENode_Func_Bitwise;
};
class ENode_Func_Bit_Xor final : public ENode_Func_Bitwise<BitXorStep, kAggBitXor> {
public:
    using ENode_Func_Bitwise::ENode_Func_Bitwise;
};

// STDDEV and STD (the sample form) and STDDEV_POP (the population form): the standard
// deviation of the non-NULL values, from running sums. NULL without values; the sample form
// of one value is 0.0.
class ENode_Func_StdDev final : public ENode_Func_Agr {
public:
    ENode_Func_StdDev(smart_ptr<I_ENode> argument, bool distinct, bool population);

    smart_ptr<I_ENode> Prepare(Environment* environment) override;

    bool IsPopulation() const noexcept { return mPopulation; }

protected:
    void ComputeGroup() override;

private:
    const bool mPopulation;
};

// COVAR (the population covariance) and CORR (the correlation coefficient) of two plain
// columns over the rows where both are not NULL; NULL without such a row, and NULL when an
// argument is not a plain column. CORR of a column that holds one value throughout is 0.0.
template <bool kCorrelation>
class ENode_Func_Moment : public ENode_Func_Agr {
public:
    ENode_Func_Moment(smart_ptr<I_ENode> x, smart_ptr<I_ENode> y);

    smart_ptr<I_ENode> Prepare(Environment* environment) override;

protected:
    void ComputeGroup() override;
};

class ENode_Func_Covar final : public ENode_Func_Moment<false> {
public:
    using ENode_Func_Moment::ENode_Func_Moment;
};
class ENode_Func_Corr final : public ENode_Func_Moment<true> {
public:
    using ENode_Func_Moment::ENode_Func_Moment;
};

}  // namespace kor::ksql
