/*
 * Implements the constant leaves of an expression tree, which answer from a value and NULL flag of
 * their own, whatever record is asked for. Text requests of numbers and strings go through two
 * shared helpers that look at the NULL flag first; the number getters return what is held without
 * looking at it. Assignment evaluates the source for record 0 and replaces value, flag and maximum
 * length together. A number also caches its text, which assignment must invalidate.
 */
#include "expressions/constants.h"

#include "fields/value_writes.h"
#include "kshared/base/utf8.h"
#include "kshared/io/stream.h"
#include "kshared/text/whole_characters.h"
#include "kshared/values/value_factory.h"
#include "kshared/values/value_string.h"

namespace kor {

namespace {

// A NULL gives no text at all, unlike an empty string. A negative limit, or one not below the
// length, returns the text whole; otherwise WholeEnd settles where the cut falls.
std::optional<String> CutText(const String& text, i32 limit, bool isNull) {
    if (isNull) return std::nullopt;
    if (limit >= 0 && limit < text.length())
        return text.left(
            static_cast<i32>(WholeEnd(text.c_str(), static_cast<size_t>(text.length()), static_cast<size_t>(limit))));
    return text;
}

// A NULL is handed on as a null pointer with length 0, whatever text the node still holds.
UChar* CopyHeldText(const String& text, UChar* buffer, u32 capacity, bool isNull) {
    if (isNull) return CopyTextToBuffer(nullptr, 0, buffer, capacity);
    return CopyTextToBuffer(text.c_str(), static_cast<size_t>(text.length()), buffer, capacity);
}

// Only a NULL asks for a nullable value object. Otherwise the number is still to be put in by the
// caller.
smart_ptr<I_Value> MakeNumberValue(VALUE_TYPE type, bool isNull) {
    smart_ptr<I_Value> value = internal::CreateValue(type, isNull ? kValueNullable : kValueFlagsNone);
    if (isNull) value->put_IsNull(true);
    return value;
}

}  // namespace

void ENode_Null::DumpValue(I_OStream& stream) { DumpLine(stream, "ENode_Null"); }

// --- ENode_Number

template <class T>
const String& ENode_Number<T>::Text() {
    // The reference returned is to the cached member, so its content changes with the next
    // assignment. Unsigned is tested first because kIsInteger is true for u64 as well.
    if (!mHasText) {
        if constexpr (kIsUnsigned)
            mText.setULLong(mValue);
        else if constexpr (kIsInteger)
            mText.setLLong(mValue);
        else
            mText.setDouble(mValue);
        mHasText = true;
    }
    return mText;
}

template <class T>
u32 ENode_Number<T>::ComputeMaxLength(RecID) {
    // Zero stands for a length not yet set; the length of the number's text is then used, 3 for
    // -15.
    if (mMaxLength != 0) return mMaxLength;
    return static_cast<u32>(Text().length());
}

template <class T>
std::optional<String> ENode_Number<T>::get_String(RecID, i32 limit) {
    get_LengthState();
    return CutText(Text(), limit, mIsNull);
}

template <class T>
UChar* ENode_Number<T>::CopyString(RecID, UChar* buffer, u32 capacity) {
    get_LengthState();
    return CopyHeldText(Text(), buffer, capacity, mIsNull);
}

template <class T>
i32 ENode_Number<T>::get_Long(RecID) {
    // An integer keeps its low 32 bits, so 4294967297 gives 1. A double goes through
    // TruncateDouble, since a plain cast of one out of range is undefined in C++.
    if constexpr (kIsInteger)
        return static_cast<i32>(mValue);
    else
        return TruncateDouble<i32>(mValue);
}

template <class T>
i64 ENode_Number<T>::get_LLong(RecID) {
    if constexpr (kIsInteger)
        return static_cast<i64>(mValue);
    else
        return TruncateDouble<i64>(mValue);
}

template <class T>
void ENode_Number<T>::AssignValue(smart_ptr<I_ENode> source) {
    // Without a source the old value stays. Otherwise the source is read completely into locals
    // before a member changes, so the node may be its own source.
    if (!source) return;
    T value{};
    bool isNull = false;
    if (source->get_DataType() == kDataString) {
        // A text given to a number takes the number it spells; one that spells none is
        // refused rather than taken as 0.
        const std::optional<SpelledNumber> number = ReadNumberOfText(*source, 0);
        isNull = !number;
        if (number) {
            if constexpr (kIsInteger)
                value = static_cast<T>(number->integer);
            else
                value = number->real;
        }
    } else {
        // An unsigned target takes the signed result bit for bit: the largest u64 arrives from an
        // unsigned constant as -1 and is cast back to the same number.
        if constexpr (kIsInteger)
            value = static_cast<T>(source->get_LLong(0));
        else
            value = source->get_Double(0);
        // Asked after the getter, so that the flag can reflect the evaluation just made.
        isNull = source->IsNull();
    }
    // The number getters ignore the NULL flag, so an assigned NULL must leave 0 here rather than a
    // stale number.
    mValue = isNull ? T(0) : value;
    mIsNull = isNull;
    // Must come before the call of Text below, which would otherwise return the old text and store
    // its length.
    mHasText = false;
    mMaxLength = static_cast<u32>(Text().length());
}

template <class T>
smart_ptr<I_Value> ENode_Number<T>::MakeValue() {
    smart_ptr<I_Value> value = MakeNumberValue(kIsUnsigned  ? kTypeULLong
                                               : kIsInteger ? kTypeLLong
                                                            : kTypeDouble,
                                               mIsNull);
    if (!mIsNull) {
        if constexpr (kIsUnsigned)
            value->put_ULLong(mValue);
        else if constexpr (kIsInteger)
            value->put_LLong(mValue);
        else
            value->put_Double(mValue);
    }
    return value;
}

template <class T>
VALUE_TYPE ENode_Number<T>::get_FieldType(u16& flag, u32& length) {
    // The unsigned kind sets the flag itself and leaves length as the caller passed it; the other
    // kinds take the answer of the base class.
    if constexpr (kIsUnsigned) {
        flag = 1;
        return kTypeULLong;
    } else {
        return ENode_Const::get_FieldType(flag, length);
    }
}

template <>
void ENode_Number<u64>::DumpValue(I_OStream& stream) {
    DumpIndentation(stream);
    stream.WriteText("ENode_UInt( ");
    if (mIsNull)
        stream.WriteText("NULL");
    else
        stream.WriteText(Text().c_str());
    stream.WriteText(" )\n");
}

template <>
void ENode_Number<i64>::DumpValue(I_OStream& stream) {
    DumpIndentation(stream);
    stream.WriteText("ENode_Int( ");
    if (mIsNull) {
        stream.WriteText("NULL");
    } else {
        stream.WriteNumber(mValue);
    }
    stream.WriteText(" )\n");
}

template <>
void ENode_Number<double>::DumpValue(I_OStream& stream) {
    if (mIsNull) {
        DumpLine(stream, "NULL");
        return;
    }
    DumpDoubleLine(stream, mValue);
}

// The member templates are defined in this file, so other files can link only against these three
// kinds. The DumpValue specialisations must stay above, as C++ does not allow one to follow the
// instantiation it would replace.
template class ENode_Number<i64>;
template class ENode_Number<u64>;
template class ENode_Number<double>;

// --- ENode_Str

ENode_Str::ENode_Str(const String& text) : ENode_Const(kNodeStringConst) { TakeText(text); }

ENode_Str::ENode_Str(const UChar* text, i32 length) : ENode_Const(kNodeStringConst) {
    // A null pointer or a zero length gives an empty text, not a NULL.
    TakeText(text != nullptr && length != 0 ? String(text, length) : String());
}

ENode_Str::ENode_Str(const std::string& utf8) : ENode_Const(kNodeStringConst) {
    const std::u16string units = Utf8ToUtf16(utf8);
    TakeText(String(units.data(), static_cast<i32>(units.size())));
}

// Sets everything that follows from the text except the NULL flag, which is left to the caller.
// The length is taken from the member because the parameter has been moved from.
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
    // A missing text is how the source reports NULL; the node then holds an empty text with the
    // flag set.
    std::optional<String> text = source->get_String(0, kNoLengthLimit);
    mIsNull = !text.has_value();
    TakeText(text ? std::move(*text) : String());
}

smart_ptr<I_Value> ENode_Str::MakeValue() {
    // The value is created for exactly the current length, 3 for "abc", and the text is put in
    // afterwards unless the node is NULL.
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
