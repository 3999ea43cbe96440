#pragma once

#include "expressions/function_node.h"

namespace kor {

// Functions with integer results: a function computes `get_Long` and `get_LLong`, and the
// double and the text follow from the 64-bit value.
class ENode_Func_Int : public ENode_Func {
public:
    // Room for the decimal text of any 64-bit integer, its sign and the zero.
    static constexpr u32 kTextRoom = 21;

    ENode_Func_Int() noexcept { Setup(); }
    explicit ENode_Func_Int(smart_ptr<I_ENode> a1) : ENode_Func(std::move(a1)) { Setup(); }
    ENode_Func_Int(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2) : ENode_Func(std::move(a1), std::move(a2)) { Setup(); }
    ENode_Func_Int(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, smart_ptr<I_ENode> a3)
        : ENode_Func(std::move(a1), std::move(a2), std::move(a3)) {
        Setup();
    }
    explicit ENode_Func_Int(smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments, const char* name = nullptr)
        : ENode_Func(std::move(arguments), name) {
        Setup();
    }

    double get_Double(RecID recID) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    void InferDataType() override { mDataType = kDataInteger; }

private:
    void Setup() noexcept {
        put_FixedDataType(kDataInteger);
        mLengthState = kLengthFixed;
        mMaxLength = kTextRoom;
    }
};

// Functions with double results: a function computes `get_Double`; the integers are its
// value cut toward zero, held within their range.
class ENode_Func_Double : public ENode_Func {
public:
    static constexpr u32 kTextRoom = 30;

    ENode_Func_Double() noexcept { Setup(); }
    explicit ENode_Func_Double(smart_ptr<I_ENode> a1) : ENode_Func(std::move(a1)) { Setup(); }
    explicit ENode_Func_Double(smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments) : ENode_Func(std::move(arguments)) {
        Setup();
    }

    i32 get_Long(RecID recID) override { return TruncateDouble<i32>(get_Double(recID)); }
    i64 get_LLong(RecID recID) override { return TruncateDouble<i64>(get_Double(recID)); }
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    void InferDataType() override { mDataType = kDataDouble; }
    // A function of numbers takes no date or time.
    smart_ptr<I_ENode> Prepare(Environment* environment) override;

private:
    void Setup() noexcept {
        put_FixedDataType(kDataDouble);
        mLengthState = kLengthFixed;
        mMaxLength = kTextRoom;
    }
};

// Functions whose result has the kind of their arguments (integer unless one is a double; a
// text gives the number it spells, which need not be whole, so it counts as a double): a
// function computes every getter; the text follows from the kind.
class ENode_Func_Num : public ENode_Func {
public:
    ENode_Func_Num() noexcept { mLengthState = kLengthFixed; }
    explicit ENode_Func_Num(smart_ptr<I_ENode> a1) : ENode_Func(std::move(a1)) { mLengthState = kLengthFixed; }

    void InferDataType() override {
        ENode_Func::InferDataType();
        if (mDataType == kDataString) mDataType = kDataDouble;
    }

    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    // A function of numbers takes no date or time.
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    // The widest text of the result's kind: a sign makes -5 longer than 5, so the
    // arguments' own lengths are no bound.
    u32 ComputeMaxLength(RecID recID) override;
};

// Refuses a date, time or date-time argument of `node` with 0x0A000. Such a value is held as
// a packed number (a date as its year, month and day side by side), so arithmetic on that
// number gives no date and a function of numbers nothing a user means. Called when the node is
// prepared, once its arguments' kinds are known and before any record is read.
void RefuseDateArguments(ENode_Func& node);

// The decimal text of `value`, or the shortest text that reads back as `value`, cut into a
// caller's buffer as `CopyString` writes it.
UChar* CopyIntegerText(i64 value, UChar* buffer, u32 capacity) noexcept;
UChar* CopyDoubleText(double value, UChar* buffer, u32 capacity) noexcept;

}  // namespace kor
