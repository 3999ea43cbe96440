#pragma once

#include "expressions/result_kinds.h"

namespace kor {

// The kind codes by which the planner, the flattening of nested operands and the SQL layer
// tell predicates apart without casting. The set is closed: every code not listed here (and
// 0, the outer-join markers and EXISTS) is planned as a scan.
enum EPredKind : i32 {
    kPredOther = 0,
    kPredLess = 1,
    kPredLessEqual = 2,
    kPredNotEqual = 3,
    kPredGreaterEqual = 4,
    kPredGreater = 5,
    kPredEqual = 6,
    kPredStarEqual = 7,      // "*=", left outer join
    kPredEqualStar = 8,      // "=*", right outer join
    kPredStarEqualStar = 9,  // "*=*", full outer join
    kPredAnd = 10,
    kPredOr = 11,
    kPredNot = 12,
    kPredIsNull = 13,
    kPredBetween = 14,
    kPredIn = 15,
    kPredLike = 16,
    kPredRegEx = 17,
    kPredExists = 18,
};

// The base of every predicate: an integer-valued function whose result is a truth value.
// TRUE is 1, FALSE 0, and UNKNOWN 0 with the NULL flag set; each evaluation writes the flag,
// so `IsNull` describes the last one. A class that does not evaluate answers UNKNOWN.
class ENode_Pred : public ENode_Func_Int {
public:
    // Answered by `QueryInterface` with the predicate itself, so that `AsPredicate` finds it
    // without a cast across the node's bases; a subclass that answers `QueryInterface` itself
    // answers this id too.
    static constexpr InterfaceID kIID = 555;

    ENode_Pred() noexcept { InitFields(); }
    explicit ENode_Pred(smart_ptr<I_ENode> a1) : ENode_Func_Int(std::move(a1)) { InitFields(); }
    ENode_Pred(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2) : ENode_Func_Int(std::move(a1), std::move(a2)) {
        InitFields();
    }
    ENode_Pred(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, smart_ptr<I_ENode> a3)
        : ENode_Func_Int(std::move(a1), std::move(a2), std::move(a3)) {
        InitFields();
    }
    explicit ENode_Pred(smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments, const char* name = nullptr)
        : ENode_Func_Int(std::move(arguments), name) {
        InitFields();
    }

    // The name "PREDICATE" and any number of operands; each class then sets its own.
    void InitFields() noexcept {
        put_Name("PREDICATE");
        put_Limits(0, kAnyCount);
    }

    void* QueryInterface(InterfaceID iid) noexcept override {
        return iid == kIID ? this : ENode_Func_Int::QueryInterface(iid);
    }

    i32 get_Long(RecID) override { return NullResult<i32>(); }
    i64 get_LLong(RecID recID) override { return get_Long(recID); }

    // True when a present operand is the NULL literal; the typed comparisons ask it while they
    // choose their form.
    virtual bool HasNullLiteral();
    virtual EPredKind get_PredKind() { return kPredOther; }

protected:
    ~ENode_Pred() override = default;
};

// The predicate under `node`, or null when the node is no predicate.
ENode_Pred* AsPredicate(I_ENode* node) noexcept;

// Dumps each predicate of `predicates` in turn, at the stream's current indentation.
void DumpPredArray(I_OStream& stream, const ArrayOfSmartPtrs<ENode_Pred>& predicates);

// The literals TRUE, FALSE and UNKNOWN of search conditions.
class ENode_Truth_Value final : public ENode_Pred {
public:
    static constexpr i32 kFalse = 0;
    static constexpr i32 kTrue = 1;
    static constexpr i32 kUnknown = 2;

    explicit ENode_Truth_Value(i32 value) noexcept : mValue(value) {
        put_Name("truth_value");
        put_Limits(0, 0);
    }

    bool IsConstant() override { return true; }
    // Any stored value other than FALSE and UNKNOWN counts as TRUE.
    i32 get_Long(RecID) override {
        mIsNull = mValue == kUnknown;
        return mIsNull || mValue == kFalse ? 0 : 1;
    }
    i32 get_Value() const noexcept { return mValue; }

private:
    ~ENode_Truth_Value() override = default;

    i32 mValue;
};

// The base of every predicate with a fixed operand list: the comparisons, IS NULL, IN,
// BETWEEN, REGEX, LIKE and the row predicates of the SQL layer.
class ENode_Pred_Primary : public ENode_Pred {
public:
    using ENode_Pred::ENode_Pred;

    // Points the field references that the predicate keeps outside its operand array at the
    // matching fields of `table`; a predicate that keeps none does nothing.
    virtual void RebindHeldFieldRefs(smart_ptr<I_Table> table);

protected:
    ~ENode_Pred_Primary() override = default;
};

// The base of the comparisons and of IS NULL, IN, BETWEEN and REGEX.
class ENode_Pred_CmpOp : public ENode_Pred_Primary {
public:
    using ENode_Pred_Primary::ENode_Pred_Primary;

protected:
    ~ENode_Pred_CmpOp() override = default;
};

}  // namespace kor
