/*
 * Evaluates both forms of CASE over one flat argument list, in which the place of a part follows
 * from the counts of WHEN and THEN parts. The parts are added first, then `Prepare` checks that
 * the clauses are complete and the kinds agree, and after that the getters may be called. A getter
 * asks the form's `ChooseBranch` for the place of the result and reads that argument, with 0
 * standing for NULL. The counts and the list must change together, since a stale count would make
 * a WHEN part pass for a result.
 */
#include "expressions/functions/conditional/case_expressions.h"

#include <algorithm>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "search/predicates/enode_pred.h"
#include "search/predicates/operand_order.h"

namespace kor {

// Places count from 1, so the first WHEN part is at 2 behind an operand and at 1 without one.
ENode_Func_Case::ENode_Func_Case(bool hasOperand) noexcept : mFirstWhen(hasOperand ? 2 : 1) {
    // The parts are handed over one by one, so the limits never refuse a part on its way in.
    put_Limits(0, kAnyCount);
    // Reserves place 1, so that WHEN parts added before the operand still land behind it;
    // `put_Operand` fills it later.
    if (hasOperand) AddArgument(nullptr);
}

// Rebuilds the list so that new parts go to the end of their own group. With an operand, one
// clause and an ELSE the list is [operand, w1, t1, else], `whenEnd` is 3 and `thenEnd` is 4: the
// copy takes places 1 and 2, the new WHENs, place 3, the new THENs, then place 4.
void ENode_Func_Case::AddClauses(std::span<const smart_ptr<I_ENode>> whens, std::span<const smart_ptr<I_ENode>> thens) {
    const u32 count = get_ArgumentCount();
    const u32 whenEnd = WhenAt(mWhenCount + 1);
    const u32 thenEnd = ThenAt(mThenCount + 1);
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> parts(
        new ArrayOfSmartPtrs<I_ENode>(count + static_cast<u32>(whens.size() + thens.size())));
    const auto keep = [&](u32 from, u32 to) {
        for (u32 i = from; i < to; ++i) parts->AddItem(get_Child(i));
    };
    keep(1, whenEnd);
    for (const smart_ptr<I_ENode>& when : whens) parts->AddItem(when);
    keep(whenEnd, thenEnd);
    for (const smart_ptr<I_ENode>& then : thens) parts->AddItem(then);
    keep(thenEnd, count + 1);
    put_Arguments(std::move(parts));
    // The counts grow last, because the places worked out above must still describe the old list.
    mWhenCount += static_cast<u32>(whens.size());
    mThenCount += static_cast<u32>(thens.size());
}

void ENode_Func_Case::AddWhen(smart_ptr<I_ENode> when) { AddClauses({&when, 1}, {}); }

void ENode_Func_Case::AddThen(smart_ptr<I_ENode> then) { AddClauses({}, {&then, 1}); }

void ENode_Func_Case::put_Else(smart_ptr<I_ENode> otherwise) {
    if (mHasElse) {
        put_Argument(ElseAt(), std::move(otherwise));
        return;
    }
    // With no ELSE yet, the end of the list is the place `ElseAt()` names; clauses added later are
    // inserted before it.
    AddArgument(std::move(otherwise));
    mHasElse = true;
}

i32 ENode_Func_Case::get_Long(RecID recID) {
    const u32 chosen = ChooseBranch(recID);
    if (chosen == 0) return NullResult<i32>();
    return ArgLong(chosen, recID);
}

i64 ENode_Func_Case::get_LLong(RecID recID) {
    const u32 chosen = ChooseBranch(recID);
    if (chosen == 0) return NullResult<i64>();
    return TakeWhole(chosen, ArgLLong(chosen, recID));
}

double ENode_Func_Case::get_Double(RecID recID) {
    const u32 chosen = ChooseBranch(recID);
    if (chosen == 0) return NullResult<double>();
    return ArgDouble(chosen, recID);
}

std::optional<String> ENode_Func_Case::get_String(RecID recID, i32 limit) {
    const u32 chosen = ChooseBranch(recID);
    if (chosen == 0) {
        mIsNull = true;
        return std::nullopt;
    }
    return TakeString(chosen, recID, limit);
}

UChar* ENode_Func_Case::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    const u32 chosen = ChooseBranch(recID);
    if (chosen == 0) return NullCopy(buffer, capacity);
    return TakeCopy(chosen, recID, buffer, capacity);
}

u32 ENode_Func_Case::ComputeMaxLength(RecID recID) {
    u32 longest = 0;
    for (u32 i = ThenAt(1); i <= get_ArgumentCount(); ++i)
        longest = std::max(longest, Argument(i).get_MaxLength(recID));
    return longest;
}

void ENode_Func_Case::ComputeLengthState() {
    mLengthState = kLengthFixed;
    for (u32 i = ThenAt(1); i <= get_ArgumentCount(); ++i)
        if (Argument(i).get_LengthState() == kLengthUnbounded) mLengthState = kLengthUnbounded;
}

void ENode_Func_Case::InferDataType() { mDataType = FirstKnownKind(ThenAt(1), get_ArgumentCount()); }

smart_ptr<I_ENode> ENode_Func_Case::Prepare(Environment* environment) {
    const String name(get_Name());
    // Unequal counts would shift the places: with two WHENs, one THEN and an ELSE in the searched
    // form, `ThenAt(2)` is 4, the place of the ELSE.
    if (mWhenCount != mThenCount) throw xMethodError(err::kTooFewArguments, name, String("one THEN for each WHEN"));
    if (mWhenCount == 0) throw xMethodError(err::kExpressionMissing, name);
    // The arguments are prepared before their kinds are read below, and what was cached about
    // unsigned results is dropped for the same reason.
    ENode_Func::Prepare(environment);
    ForgetUnsigned();
    CheckWhens();
    InferDataType();
    for (u32 clause = 1; clause <= mThenCount; ++clause) CheckKind(ThenAt(clause), mDataType, clause);
    if (mHasElse) CheckKind(ElseAt(), mDataType, String("Else"));
    return nullptr;
}

void ENode_Func_Case::DumpParts(I_OStream& stream, u32 first, u32 count) {
    for (u32 i = first; i < first + count; ++i) DumpNodeAndRelease(stream, query_interface<I_Node>(get_Child(i)));
}

void ENode_Func_Case::DumpWhens(I_OStream& stream) {
    // The conditions of the searched form are predicates; anything else is dumped as a value.
    if (mFirstWhen == 1) {
        smart_ptr<ArrayOfSmartPtrs<ENode_Pred>> conditions(new ArrayOfSmartPtrs<ENode_Pred>(mWhenCount));
        for (u32 clause = 1; clause <= mWhenCount; ++clause) {
            ENode_Pred* condition = AsPredicate(&Argument(WhenAt(clause)));
            if (condition == nullptr) break;
            conditions->AddItem(smart_ptr<ENode_Pred>(condition));
        }
        // The loop stops at the first part that is no predicate, which leaves the array short, and
        // then all parts are dumped as values.
        if (conditions->get_Count() == mWhenCount) {
            DumpPredArray(stream, *conditions);
            return;
        }
    }
    DumpParts(stream, WhenAt(1), mWhenCount);
}

void ENode_Func_Case::Dump(I_OStream& stream) {
    DumpHeader(stream);
    if (mFirstWhen > 1) {
        DumpLine(stream, "Switch");
        DumpParts(stream, 1, 1);
    }
    {
        DumpIndentGuard deeper(stream);
        DumpLine(stream, "When_Array");
        DumpWhens(stream);
        DumpLine(stream, "Then_Array");
        DumpParts(stream, ThenAt(1), mThenCount);
    }
    DumpLine(stream, "Else");
    if (mHasElse) DumpParts(stream, ElseAt(), 1);
}

// Simple form

ENode_Func_SimpleCase::ENode_Func_SimpleCase() noexcept : ENode_Func_Case(true) { put_Name("SimpleCase"); }

void ENode_Func_SimpleCase::put_Operand(smart_ptr<I_ENode> operand) { put_Argument(1, std::move(operand)); }

void ENode_Func_SimpleCase::CheckWhens() {
    // The WHEN values follow the operand's kind, or the first known one among them.
    ENodeDataType kind = Argument(1).get_DataType();
    // If these are all unknown too, `kind` stays unknown and the checks below let every WHEN value
    // pass.
    if (kind == kDataUnknown) kind = FirstKnownKind(WhenAt(1), WhenAt(get_WhenCount()));
    for (u32 clause = 1; clause <= get_WhenCount(); ++clause) CheckKind(WhenAt(clause), kind, clause);
}

u32 ENode_Func_SimpleCase::ChooseBranch(RecID recID) {
    I_ENode& operand = Argument(1);
    // The outer optional tells whether the operand was read in that kind, the inner one whether it
    // was present. A NULL operand is thus remembered and not read again for the next clause.
    OperandReadings readings;
    for (u32 clause = 1; clause <= get_WhenCount(); ++clause) {
        I_ENode& when = Argument(WhenAt(clause));
        bool match = false;
        switch (when.get_DataType()) {
            case kDataDouble: {
                if (!readings.real) {
                    const double value = operand.get_Double(recID);
                    readings.real = operand.IsNull() ? std::optional<double>() : value;
                }
                const double value = when.get_Double(recID);
                // The first test asks whether the operand is present, not whether it is nonzero:
                // an operand of 0.0 still matches a WHEN value of 0.0.
                match = *readings.real && !when.IsNull() && **readings.real == value;
                break;
            }
            case kDataString: {
                if (!readings.text) readings.text = mOperandText.Read(operand, recID);
                // A separate reader keeps the operand's text, which later clauses use again, apart
                // from the WHEN texts.
                const std::optional<std::u16string_view> value = mWhenText.Read(when, recID);
                match = *readings.text && value && SameTexts(**readings.text, *value, operand, when);
                break;
            }
            default: {
                if (!readings.integer) {
                    const i64 value = operand.get_LLong(recID);
                    readings.integer = operand.IsNull() ? std::optional<i64>() : value;
                }
                const i64 value = when.get_LLong(recID);
                match = *readings.integer && !when.IsNull() && **readings.integer == value;
                break;
            }
        }
        if (match) return ThenAt(clause);
    }
    return Otherwise();
}

// Searched form

ENode_Func_SearchedCase::ENode_Func_SearchedCase() noexcept : ENode_Func_Case(false) { put_Name("SearchedCase"); }

u32 ENode_Func_SearchedCase::ChooseBranch(RecID recID) {
    for (u32 clause = 1; clause <= get_WhenCount(); ++clause) {
        I_ENode& condition = Argument(WhenAt(clause));
        // The value is read before `IsNull` is asked, as the flag belongs to that reading. The
        // first match returns, so later conditions are not evaluated.
        if (condition.get_LLong(recID) != 0 && !condition.IsNull()) return ThenAt(clause);
    }
    return Otherwise();
}

}  // namespace kor
