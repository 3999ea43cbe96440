#include <cmath>
#include <optional>

#include "expressions/functions/integer_wrap.h"
#include "fields/value_writes.h"
#include "kshared/values/type_names.h"
#include "kshared/values/value_errors.h"
#include "sql/aggregates/aggregate_functions.h"
#include "sql/core/sql_errors.h"

namespace kor::ksql {

namespace {

// A text adds the number it spells, as a real; one that spells none is refused. The scaled
// kinds add each real at 2^-64 of itself, for a mean whose total runs past the largest double.
enum class EAccumulator : u8 { kNone, kSigned, kUnsigned, kReal, kText, kScaledReal, kScaledText };

// Exact for every real above the smallest normal ones, which add nothing beside a total so large.
constexpr double kMeanScale = 0x1p-64;

// The accumulator SUM takes for a value class: the integer types by their sign, the reals as
// doubles, texts by the numbers they spell; binaries, dates and the record types have none.
EAccumulator SumAccumulator(VALUE_TYPE type) noexcept {
    switch (type) {
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
            return EAccumulator::kText;
        case kTypeBoolean:
        case kTypeByte:
        case kTypeShort:
        case kTypeMedium:
        case kTypeLong:
        case kTypeLLong:
            return EAccumulator::kSigned;
        case kTypeUShort:
        case kTypeUMedium:
        case kTypeULong:
        case kTypeULLong:
            return EAccumulator::kUnsigned;
        case kTypeFloat:
        case kTypeDouble:
            return EAccumulator::kReal;
        default:
            return EAccumulator::kNone;
    }
}

// AVG goes by the value's category, so that the record types average as unsigned numbers.
EAccumulator AvgAccumulator(VALUE_CATEGORY category) noexcept {
    switch (category) {
        case kCategorySigned:
            return EAccumulator::kSigned;
        case kCategoryUnsigned:
            return EAccumulator::kUnsigned;
        case kCategoryReal:
            return EAccumulator::kReal;
        case kCategoryString:
            return EAccumulator::kText;
        default:
            return EAccumulator::kNone;
    }
}

using Sums = AggregateTotals;

// A sum that 64 bits cannot hold: 0x62507, naming the sum and the type it does not fit.
[[noreturn]] void RefuseSum(ENode_Func_Agr& sum, bool isUnsigned) {
    const smart_ptr<I_Field> field = sum.get_Field();
    const String text = field ? "SUM(" + field->get_Name() + ")" : String("SUM");
    throw xValueError(err::kValueError, text, String(TypeCodeName(isUnsigned ? kTypeULLong : kTypeLLong)));
}

void RefuseDateSums(ENode_Func& node) {
    for (u32 i = 1; i <= node.get_ArgumentCount(); ++i) {
        const ENodeDataType kind = node.get_Child(i)->get_DataType();
        if (IsDateKind(kind)) throw xSyntaxOrAccessSQLError(0x42511);
    }
}

smart_ptr<I_Value> SignedValue(i64 number) {
    smart_ptr<I_Value> value = MakeResultValue(kTypeLLong);
    value->put_LLong(number);
    return value;
}

smart_ptr<I_Value> UnsignedValue(u64 number) {
    smart_ptr<I_Value> value = MakeResultValue(kTypeULLong);
    value->put_ULLong(number);
    return value;
}

smart_ptr<I_Value> DoubleValue(double number) {
    smart_ptr<I_Value> value = MakeResultValue(kTypeDouble);
    value->put_Double(number);
    return value;
}

smart_ptr<I_Value> NullDouble() { return MakeResultValue(kTypeDouble, true); }

// The number a text constant spells; 0 for NULL, which no row takes.
double NumberOfTextConstant(I_ENode& argument) {
    const std::optional<SpelledNumber> number = ReadNumberOfText(argument, 0);
    return number ? number->real : 0.0;
}

}  // namespace

// Adds the group's values of the argument; the accumulator is chosen once, not per row.
class SumWalker {
public:
    template <class ForEachRow>
    static Sums Run(ForEachRow&& forEachRow, ArgumentReader& reader, EAccumulator accumulator, bool distinct) {
        Sums sums;
        std::optional<DistinctValues> seen;
        if (distinct) seen.emplace(reader.get_Holder());
        const auto take = [&](const I_Value& value) {
            if (value.get_IsNull()) return false;
            if (seen && !seen->Take(value)) return false;
            ++sums.count;
            return true;
        };
        switch (accumulator) {
            case EAccumulator::kSigned:
                forEachRow([&](std::span<const RecID> row) {
                    const I_Value& value = reader.Read(row);
                    if (take(value)) sums.AddSigned(value.get_LLong());
                });
                break;
            case EAccumulator::kUnsigned:
                forEachRow([&](std::span<const RecID> row) {
                    const I_Value& value = reader.Read(row);
                    if (take(value)) sums.AddUnsigned(value.get_ULLong());
                });
                break;
            case EAccumulator::kReal:
                forEachRow([&](std::span<const RecID> row) {
                    const I_Value& value = reader.Read(row);
                    if (take(value)) sums.real += value.get_Double();
                });
                break;
            case EAccumulator::kText:
                forEachRow([&](std::span<const RecID> row) {
                    const I_Value& value = reader.Read(row);
                    if (take(value)) sums.real += ReadNumberOfText(value).value_or(SpelledNumber{}).real;
                });
                break;
            case EAccumulator::kScaledReal:
                forEachRow([&](std::span<const RecID> row) {
                    const I_Value& value = reader.Read(row);
                    if (take(value)) sums.real += value.get_Double() * kMeanScale;
                });
                break;
            case EAccumulator::kScaledText:
                forEachRow([&](std::span<const RecID> row) {
                    const I_Value& value = reader.Read(row);
                    if (take(value)) sums.real += ReadNumberOfText(value).value_or(SpelledNumber{}).real * kMeanScale;
                });
                break;
            case EAccumulator::kNone:
                break;
        }
        return sums;
    }
};

ENode_Func_Sum::ENode_Func_Sum(smart_ptr<I_ENode> argument, bool distinct, i32 kind)
    : ENode_Func_Agr(std::move(argument), distinct, kind) {
    put_Name("SUM");
    put_Limits(1, 1);
}

ENode_Func_Sum::ENode_Func_Sum(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, bool distinct)
    : ENode_Func_Agr(std::move(a1), std::move(a2), distinct) {
    mKind = kAggSum;
    put_Name("SUM");
    put_Limits(2, 2);
}

smart_ptr<I_ENode> ENode_Func_Sum::Prepare(Environment* environment) {
    ENode_Func_Agr::Prepare(environment);
    RefuseDateSums(*this);
    return nullptr;
}

void ENode_Func_Sum::InferDataType() {
    const ENodeDataType kind = get_ArgumentCount() > 0 ? Argument(1).get_DataType() : kDataInteger;
    mDataType = kind == kDataDouble || kind == kDataString ? kDataDouble : kDataInteger;
}

VALUE_TYPE ENode_Func_Sum::get_FieldType(u16& flag, u32& length) {
    // Unsigned values, of a column or of an expression (CAST(a AS ULLONG), IF(c, u, 0)), are added
    // as unsigned, and their sum is shown so.
    const bool isUnsigned =
        mArgField ? SumAccumulator(mArgField->get_Type()) == EAccumulator::kUnsigned
                  : get_ArgumentCount() > 0 && get_DataType() == kDataInteger && GivesUnsigned64(Argument(1));
    if (isUnsigned) {
        flag = 1;
        return kTypeULLong;
    }
    return ENode_Func_Agr::get_FieldType(flag, length);
}

void ENode_Func_Sum::ComputeGroup() {
    I_ENode& argument = Argument(1);
    if (!mArgField && argument.IsConstant()) {
        // A constant taken once per row; with DISTINCT, once.
        const smart_ptr<I_Value> constant = argument.MakeValue();
        const bool real = argument.get_DataType() == kDataDouble;
        const u32 rows = HasRows() && !(constant && constant->get_IsNull()) ? (mDistinct ? 1 : get_GroupSize()) : 0;
        if (real)
            put_Result(DoubleValue(rows == 0 ? 0.0 : argument.get_Double(0) * static_cast<double>(rows)));
        else if (argument.get_DataType() == kDataString)
            put_Result(DoubleValue(rows == 0 ? 0.0 : NumberOfTextConstant(argument) * static_cast<double>(rows)));
        else if (argument.get_DataType() == kDataInteger && GivesUnsigned64(argument)) {
            u64 total = 0;
            if (__builtin_mul_overflow(static_cast<u64>(argument.get_LLong(0)), u64{rows}, &total))
                RefuseSum(*this, true);
            put_Result(UnsignedValue(total));
        } else if (argument.get_DataType() == kDataInteger)
            put_Result(SignedValue(rows == 0 ? 0 : CheckedMultiply(argument.get_LLong(0), i64{rows})));
        else
            put_Result(SignedValue(0));
        return;
    }
    if (const Sums* walked = get_WalkedSums()) {
        const NumberColumn::EKind kind = get_WalkedKind();
        if (walked->carries != 0) RefuseSum(*this, kind == NumberColumn::EKind::kUnsigned);
        if (kind == NumberColumn::EKind::kReal)
            put_Result(DoubleValue(walked->real));
        else if (kind == NumberColumn::EKind::kUnsigned)
            put_Result(UnsignedValue(walked->integer));
        else
            put_Result(SignedValue(static_cast<i64>(walked->integer)));
        return;
    }
    ArgumentReader reader(argument);
    const EAccumulator accumulator = SumAccumulator(reader.get_Holder().get_Type());
    const Sums sums = SumWalker::Run([this](auto&& visit) { ForEachRow(visit); }, reader, accumulator, mDistinct);
    if (sums.carries != 0) RefuseSum(*this, accumulator == EAccumulator::kUnsigned);
    switch (accumulator) {
        case EAccumulator::kUnsigned:
            put_Result(UnsignedValue(sums.integer));
            break;
        case EAccumulator::kReal:
        case EAccumulator::kText:
        case EAccumulator::kScaledReal:
        case EAccumulator::kScaledText:
            put_Result(DoubleValue(sums.real));
            break;
        case EAccumulator::kSigned:
        case EAccumulator::kNone:
            put_Result(SignedValue(static_cast<i64>(sums.integer)));
            break;
    }
}

ENode_Func_Avg::ENode_Func_Avg(smart_ptr<I_ENode> argument, bool distinct, i32 kind)
    : ENode_Func_Agr(std::move(argument), distinct, kind) {
    put_Name("AVG");
    put_Limits(1, 1);
    put_FixedDataType(kDataDouble);
}

ENode_Func_Avg::ENode_Func_Avg(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, bool distinct)
    : ENode_Func_Agr(std::move(a1), std::move(a2), distinct) {
    mKind = kAggAvg;
    put_Name("AVG");
    put_Limits(2, 2);
    put_FixedDataType(kDataDouble);
}

smart_ptr<I_ENode> ENode_Func_Avg::Prepare(Environment* environment) {
    ENode_Func_Agr::Prepare(environment);
    RefuseDateSums(*this);
    return nullptr;
}

void ENode_Func_Avg::ComputeGroup() {
    I_ENode& argument = Argument(1);
    if (!mArgField && argument.IsConstant()) {
        // The average of one value, however often it is taken; of no row, none.
        const bool text = argument.get_DataType() == kDataString;
        const double number = text ? NumberOfTextConstant(argument) : argument.get_Double(0);
        const bool isNull = !HasRows() || argument.IsNull();
        put_Result(isNull ? NullDouble() : DoubleValue(number));
        return;
    }
    if (!HasRows()) {
        put_Result(NullDouble());
        return;
    }
    if (const Sums* walked = get_WalkedSums()) {
        double total = walked->real;
        const NumberColumn::EKind kind = get_WalkedKind();
        if (kind == NumberColumn::EKind::kSigned)
            total = walked->SignedTotal();
        else if (kind == NumberColumn::EKind::kUnsigned)
            total = walked->UnsignedTotal();
        // A total of reals past the largest double is taken again below, scaled.
        if (std::isfinite(total)) {
            put_Result(walked->count == 0 ? NullDouble() : DoubleValue(total / static_cast<double>(walked->count)));
            return;
        }
    }
    ArgumentReader reader(argument);
    EAccumulator accumulator = AvgAccumulator(reader.get_Holder().get_Category());
    const auto walk = [&] {
        return SumWalker::Run([this](auto&& visit) { ForEachRow(visit); }, reader, accumulator, mDistinct);
    };
    Sums sums = walk();
    if (accumulator == EAccumulator::kNone || sums.count == 0) {
        put_Result(NullDouble());
        return;
    }
    double total = sums.real;
    if (accumulator == EAccumulator::kSigned)
        total = sums.SignedTotal();
    else if (accumulator == EAccumulator::kUnsigned)
        total = sums.UnsignedTotal();
    if (!std::isfinite(total)) {
        // The mean of reals lies between the least and the greatest of them, so it fits where
        // their total does not: the values are added again at a scale that holds the total.
        accumulator = accumulator == EAccumulator::kText ? EAccumulator::kScaledText : EAccumulator::kScaledReal;
        sums = walk();
        put_Result(DoubleValue(sums.real / static_cast<double>(sums.count) / kMeanScale));
        return;
    }
    put_Result(DoubleValue(total / static_cast<double>(sums.count)));
}

}  // namespace kor::ksql
