#include "expressions/constants.h"

#include "kshared/base/utf8.h"
#include "kshared/io/stream.h"
#include "kshared/values/value_factory.h"
#include "kshared/values/value_string.h"

namespace kor {

namespace {

std::optional<String> CutText(const String& text, i32 limit, bool isNull) {
    if (isNull) return std::nullopt;
    if (limit >= 0 && limit < text.length()) return text.left(limit);
    return text;
}

UChar* CopyHeldText(const String& text, UChar* buffer, u32 capacity, bool isNull) {
    if (isNull) return CopyTextToBuffer(nullptr, 0, buffer, capacity);
    return CopyTextToBuffer(text.c_str(), static_cast<size_t>(text.length()), buffer, capacity);
}

smart_ptr<I_Value> MakeNumberValue(VALUE_TYPE type, bool isNull) {
    smart_ptr<I_Value> value = internal::CreateValue(type, isNull ? kValueNullable : kValueFlagsNone);
    if (isNull) value->put_IsNull(true);
    return value;
}

}  // namespace

void ENode_Null::DumpValue(I_OStream& stream) { DumpLine(stream, "ENode_Null"); }

// --- ENode_Int

const String& ENode_Int::Text() {
    if (!mHasText) {
        mText.setLLong(mValue);
        mHasText = true;
    }
    return mText;
}

u32 ENode_Int::ComputeMaxLength(RecID) {
    if (mMaxLength != 0) return mMaxLength;
    return static_cast<u32>(Text().length());
}

std::optional<String> ENode_Int::get_String(RecID, i32 limit) {
    get_LengthState();
    return CutText(Text(), limit, mIsNull);
}

UChar* ENode_Int::CopyString(RecID, UChar* buffer, u32 capacity) {
    get_LengthState();
    return CopyHeldText(Text(), buffer, capacity, mIsNull);
}

void ENode_Int::AssignValue(smart_ptr<I_ENode> source) {
    if (!source) return;
    const i64 value = source->get_LLong(0);
    const bool isNull = source->IsNull();
    mValue = isNull ? 0 : value;
    mIsNull = isNull;
    mHasText = false;
    mMaxLength = static_cast<u32>(Text().length());
}

smart_ptr<I_Value> ENode_Int::MakeValue() {
    smart_ptr<I_Value> value = MakeNumberValue(kTypeLLong, mIsNull);
    if (!mIsNull) value->put_LLong(mValue);
    return value;
}

void ENode_Int::DumpValue(I_OStream& stream) {
    DumpIndentation(stream);
    stream.WriteText("ENode_Int( ");
    if (mIsNull) {
        stream.WriteText("NULL");
    } else {
        stream.WriteNumber(mValue);
    }
    stream.WriteText(" )\n");
}

// --- ENode_Double

const String& ENode_Double::Text() {
    if (!mHasText) {
        mText.setDouble(mValue);
        mHasText = true;
    }
    return mText;
}

u32 ENode_Double::ComputeMaxLength(RecID) {
    if (mMaxLength != 0) return mMaxLength;
    return static_cast<u32>(Text().length());
}

std::optional<String> ENode_Double::get_String(RecID, i32 limit) {
    get_LengthState();
    return CutText(Text(), limit, mIsNull);
}

UChar* ENode_Double::CopyString(RecID, UChar* buffer, u32 capacity) {
    get_LengthState();
    return CopyHeldText(Text(), buffer, capacity, mIsNull);
}

void ENode_Double::AssignValue(smart_ptr<I_ENode> source) {
    if (!source) return;
    const double value = source->get_Double(0);
    const bool isNull = source->IsNull();
    mValue = isNull ? 0.0 : value;
    mIsNull = isNull;
    mHasText = false;
    mMaxLength = static_cast<u32>(Text().length());
}

smart_ptr<I_Value> ENode_Double::MakeValue() {
    smart_ptr<I_Value> value = MakeNumberValue(kTypeDouble, mIsNull);
    if (!mIsNull) value->put_Double(mValue);
    return value;
}

void ENode_Double::DumpValue(I_OStream& stream) {
    if (mIsNull) {
        DumpLine(stream, "NULL");
        return;
    }
    DumpDoubleLine(stream, mValue);
}

// --- ENode_Str

ENode_Str::ENode_Str(const String& text) : ENode_Const(kNodeStringConst) { TakeText(text); }

ENode_Str::ENode_Str(const UChar* text, i32 length) : ENode_Const(kNodeStringConst) {
    TakeText(text != nullptr && length != 0 ? String(text, length) : String());
}

ENode_Str::ENode_Str(const std::string& utf8) : ENode_Const(kNodeStringConst) {
    const std::u16string units = Utf8ToUtf16(utf8);
    TakeText(String(units.data(), static_cast<i32>(units.size())));
}

void ENode_Str::TakeText(String text) {
    mText = std::move(text);
    mDataType = kDataString;
    mLengthState = kLengthFixed;
    mMaxLength = static_cast<u32>(mText.length());
}

std::optional<String> ENode_Str::get_String(RecID, i32 limit) { return CutText(mText, limit, mIsNull); }

UChar* ENode_Str::CopyString(RecID, UChar* buffer, u32 capacity) {
    return CopyHeldText(mText, buffer, capacity, mIsNull);
}

void ENode_Str::AssignValue(smart_ptr<I_ENode> source) {
    if (!source) return;
    std::optional<String> text = source->get_String(0, kNoLengthLimit);
    mIsNull = !text.has_value();
    TakeText(text ? std::move(*text) : String());
}

smart_ptr<I_Value> ENode_Str::MakeValue() {
    smart_ptr<I_Value> value(new Value_string(static_cast<u32>(mText.length()), nullptr, mIsNull));
    if (mIsNull) {
        value->put_IsNull(true);
    } else {
        value->put_String(mText);
    }
    return value;
}

void ENode_Str::DumpValue(I_OStream& stream) {
    if (mIsNull) {
        DumpLine(stream, "NULL");
        return;
    }
    DumpStringLine(stream, mText);
}

}  // namespace kor
