#pragma once

#include <string>
#include <type_traits>

#include "expressions/enode_base.h"

namespace kor {

// A leaf that holds a value of its own: a literal, a folded part of a tree, or the storage
// of a variable. Assignment stores a private copy of the source's current result, NULL
// included; the getters read that copy and leave the NULL flag as the copy has it.
class ENode_Const : public ENode {
public:
    using ENode::ENode;

    bool IsConstant() override { return true; }
    void Dump(I_OStream& stream) override { DumpValue(stream); }
    virtual void DumpValue(I_OStream&) {}

    // Makes the constant a NULL of its kind, as assigning a NULL does.
    void SetNull() noexcept { mIsNull = true; }
};

// The NULL literal.
class ENode_Null final : public ENode_Const {
public:
    ENode_Null() noexcept : ENode_Const(kNodeOther) { mIsNull = true; }

    ENodeSpecialTag get_SpecialTag() override { return kTagNullLiteral; }
    void DumpValue(I_OStream& stream) override;
};

// A number constant of C type `T` (a signed or unsigned 64-bit integer, or a double); its text
// is made when a text is first asked for. The kinds differ only in how they read, write and show
// a number. The unsigned kind holds integers above the signed range: arithmetic reads its bits
// as every unsigned 64-bit value is read, but it compares, converts and is shown as its value.
template <class T>
class ENode_Number final : public ENode_Const {
public:
    explicit ENode_Number(T value) noexcept : ENode_Const(kNodeKind), mValue(value) {
        mDataType = kDataKind;
        mLengthState = kLengthFixed;
    }

    T get_Value() const noexcept { return mValue; }

    i32 get_Long(RecID) override;
    i64 get_LLong(RecID) override;
    double get_Double(RecID) override { return static_cast<double>(mValue); }
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    void AssignValue(smart_ptr<I_ENode> source) override;
    u32 ComputeMaxLength(RecID) override;
    smart_ptr<I_Value> MakeValue() override;
    VALUE_TYPE get_FieldType(u16& flag, u32& length) override;
    void DumpValue(I_OStream& stream) override;

private:
    static constexpr bool kIsInteger = std::is_integral_v<T>;
    static constexpr bool kIsUnsigned = std::is_unsigned_v<T>;
    static constexpr ENodeKind kNodeKind = kIsInteger ? kNodeIntConst : kNodeDoubleConst;
    static constexpr ENodeDataType kDataKind = kIsInteger ? kDataInteger : kDataDouble;

    const String& Text();

    T mValue;
    String mText;
    bool mHasText = false;
};

using ENode_Int = ENode_Number<i64>;
using ENode_UInt = ENode_Number<u64>;
using ENode_Double = ENode_Number<double>;

// A text. Its numbers are read from the text as the string parsers read them.
class ENode_Str final : public ENode_Const {
public:
    explicit ENode_Str(const String& text);
    ENode_Str(const UChar* text, i32 length);
    // UTF-8 text, as the parser hands over literals.
    explicit ENode_Str(const std::string& utf8);

    const String& get_Text() const noexcept { return mText; }

    i32 get_Long(RecID) override { return mText.parseInt(); }
    i64 get_LLong(RecID) override { return mText.parseLLong(); }
    double get_Double(RecID) override { return mText.parseDouble(); }
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    void AssignValue(smart_ptr<I_ENode> source) override;
    smart_ptr<I_Value> MakeValue() override;
    void DumpValue(I_OStream& stream) override;

private:
    void TakeText(String text);

    String mText;
};

}  // namespace kor
