#pragma once

#include "expressions/functions/conditional/conditional_functions.h"

namespace kor {

// The base of both forms of CASE. Every part is an argument, so that every walk of the tree
// (fields, tables, join index, aggregates, positions on rows) reaches them all, in the order
// [operand] WHEN parts, THEN parts, [ELSE]. The WHEN and THEN parts of clause i go together;
// `Prepare` checks that each has as many as the other, and at least one.
class ENode_Func_Case : public ENode_Func_Choice {
public:
    // Appends the WHEN value (simple form) or condition (searched form) of the next clause.
    void AddWhen(smart_ptr<I_ENode> when);
    // Appends the result of the next clause.
    void AddThen(smart_ptr<I_ENode> then);
    // Appends the WHEN parts and the results of the next clauses, in one pass over the parts.
    void AddClauses(std::span<const smart_ptr<I_ENode>> whens, std::span<const smart_ptr<I_ENode>> thens);
    // Sets the ELSE value, in place of an earlier one.
    void put_Else(smart_ptr<I_ENode> otherwise);

    u32 get_WhenCount() const noexcept { return mWhenCount; }
    u32 get_ThenCount() const noexcept { return mThenCount; }
    bool get_HasElse() const noexcept { return mHasElse; }

    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    // Only the results count: the THEN and ELSE values.
    u32 ComputeMaxLength(RecID recID) override;
    void ComputeLengthState() override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    // The first known kind of the results.
    void InferDataType() override;
    void Dump(I_OStream& stream) override;

protected:
    explicit ENode_Func_Case(bool hasOperand) noexcept;

    // The place of the chosen result, or 0 when no clause holds and there is no ELSE.
    virtual u32 ChooseBranch(RecID recID) = 0;
    // Checks the WHEN parts once they are prepared.
    virtual void CheckWhens() {}
    bool IsResultPosition(u32 position) override { return position >= ThenAt(1); }

    u32 WhenAt(u32 clause) const noexcept { return mFirstWhen + clause - 1; }
    u32 ThenAt(u32 clause) const noexcept { return mFirstWhen + mWhenCount + clause - 1; }
    u32 ElseAt() const noexcept { return mFirstWhen + mWhenCount + mThenCount; }
    // The ELSE value's place, or 0.
    u32 Otherwise() const noexcept { return mHasElse ? ElseAt() : 0; }

private:
    void DumpParts(I_OStream& stream, u32 first, u32 count);
    void DumpWhens(I_OStream& stream);

    const u32 mFirstWhen;
    u32 mWhenCount = 0;
    u32 mThenCount = 0;
    bool mHasElse = false;
};

// CASE operand WHEN value THEN result ... [ELSE result] END: the first WHEN value equal to
// the operand chooses its result. Values compare by the WHEN value's kind (as integers, as
// doubles or as texts, which `operand = value` would find equal), and a NULL on either side
// equals nothing.
class ENode_Func_SimpleCase final : public ENode_Func_Case {
public:
    ENode_Func_SimpleCase() noexcept;

    // Sets the operand, in place of an earlier one.
    void put_Operand(smart_ptr<I_ENode> operand);

protected:
    u32 ChooseBranch(RecID recID) override;
    void CheckWhens() override;

private:
    // The operand read once per evaluation in each kind that a WHEN value asks for.
    struct OperandReadings {
        std::optional<std::optional<i64>> integer;
        std::optional<std::optional<double>> real;
        std::optional<std::optional<std::u16string_view>> text;
    };

    ArgumentText mOperandText;
    ArgumentText mWhenText;
};

// CASE WHEN condition THEN result ... [ELSE result] END: the first condition that holds
// chooses its result; a NULL condition does not hold.
class ENode_Func_SearchedCase final : public ENode_Func_Case {
public:
    ENode_Func_SearchedCase() noexcept;

protected:
    u32 ChooseBranch(RecID recID) override;
};

}  // namespace kor
