#pragma once

#include "expressions/function_node.h"
#include "kshared/values/value.h"

namespace kor {

// CAST(x AS type): the result of x as a value of the declared type keeps it. Integers take the
// 64-bit result, reals the double, texts the whole text cut to a declared length, and dates
// and times the part they share with x's kind, or read it from x's text in the database's
// date and time format; a text that holds no date or time is NULL. The node's kind is the
// declared type's, and each getter reads the converted value.
class ENode_Func_Cast final : public ENode_Func {
public:
    // `length` is the declared length of a text type, 0 for none. Binary and large-object
    // types are refused with 0x9050B.
    ENode_Func_Cast(smart_ptr<I_ENode> operand, VALUE_TYPE type, u32 length = 0);

    VALUE_TYPE get_TargetType() const noexcept { return mType; }

    i32 get_Long(RecID recID) override { return static_cast<i32>(get_LLong(recID)); }
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    u32 ComputeMaxLength(RecID recID) override;
    void ComputeLengthState() override;
    // An unsigned 64-bit target gives an unsigned column: its results above the signed range
    // keep their value there.
    VALUE_TYPE get_FieldType(u16& flag, u32& length) override;
    // Makes the value that receives each result, in the database's date and time format.
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    void InferDataType() override {}

private:
    // Converts the operand's result on `recID` into the value; null when it is NULL.
    const I_Value* Convert(RecID recID);
    void MakeTarget(const DTFormat* format);

    const VALUE_TYPE mType;
    const u32 mLength;
    smart_ptr<I_Value> mTarget;
    // A number cast to an integer type it does not fit is refused, as a column refuses it;
    // the unsigned 64-bit types take a signed number's bit pattern.
    bool mRefusesOutOfRange = false;
};

}  // namespace kor
