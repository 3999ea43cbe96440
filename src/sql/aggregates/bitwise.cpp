/*
 * Folds the values of a group, read as unsigned 64-bit integers, with AND, OR or XOR into one
 * unsigned result. Preparation comes first and refuses date arguments; the computation then begins
 * at the step's start value and applies the step to each value that is not NULL. A group without
 * rows, or with NULLs alone, therefore yields that start value, not NULL.
 */
#include "sql/aggregates/aggregate_functions.h"

#include "expressions/result_kinds.h"

namespace kor::ksql {

namespace {

constexpr const char* BitwiseName(i32 kind) noexcept {
    return kind == kAggBitAnd ? "BitAnd" : kind == kAggBitOr ? "BitOr" : "BitXor";
}

}  // namespace

template <class Step, i32 kKindCode>
ENode_Func_Bitwise<Step, kKindCode>::ENode_Func_Bitwise(smart_ptr<I_ENode> argument)
    : ENode_Func_Agr(std::move(argument), false) {
    this->mKind = kKindCode;
    this->put_Name(BitwiseName(kKindCode));
    this->put_Limits(1, 1);
    this->put_FixedDataType(kDataInteger);
}

template <class Step, i32 kKindCode>
smart_ptr<I_ENode> ENode_Func_Bitwise<Step, kKindCode>::Prepare(Environment* environment) {
    ENode_Func_Agr::Prepare(environment);
    RefuseDateArguments(*this);
    return nullptr;
}

template <class Step, i32 kKindCode>
void ENode_Func_Bitwise<Step, kKindCode>::ComputeGroup() {
    u64 acc = Step::kStart;
    I_ENode& argument = this->Argument(1);
    if (this->HasRows()) {
        ArgumentReader reader(argument);
        if (!this->CanWalk()) {
            // Nothing to walk: the one value stands for every row, which XOR counts.
            const RecID none = 0;
            const I_Value& value = reader.Read(std::span<const RecID>(&none, 1));
            if (!value.get_IsNull()) {
                // Repeating AND or OR with the same value changes nothing, so one application is
                // enough. XOR cancels in pairs: over 3 rows the value is applied once, over 4 rows
                // not at all.
                const u32 rows = kKindCode == kAggBitXor ? (this->get_GroupSize() & 1u) : 1u;
                for (u32 i = 0; i < rows; ++i) acc = Step::Apply(acc, value.get_ULLong());
            }
        } else {
            this->ForEachRow([&](std::span<const RecID> row) {
                const I_Value& value = reader.Read(row);
                if (!value.get_IsNull()) acc = Step::Apply(acc, value.get_ULLong());
            });
        }
    }
    smart_ptr<I_Value> result = MakeResultValue(kTypeULLong);
    result->put_ULLong(acc);
    this->put_Result(std::move(result));
}

// The templates' members are defined here, so the forms used elsewhere must be instantiated here.
template class ENode_Func_Bitwise<BitAndStep, kAggBitAnd>;
template class ENode_Func_Bitwise<BitOrStep, kAggBitOr>;
template class ENode_Func_Bitwise<BitXorStep, kAggBitXor>;

}  // namespace kor::ksql
