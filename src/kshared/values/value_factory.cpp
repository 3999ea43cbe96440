/*
 * Creates values from a type code through a table of maker functions indexed by that code, and
 * builds conversion on top of it. The table is one object for the whole process, filled with the
 * library's makers on first use and changed in place by registration. `ConvertValue` picks a size
 * or format for the target, creates it and lets the target's `Assign` do the actual conversion.
 * `TypeConverter` does the creation once and repeats only the `Assign`.
 */
#include "kshared/values/value_factory.h"

#include <array>

#include "kshared/base/exception.h"
#include "kshared/values/type_names.h"
#include "kshared/values/value_binary.h"
#include "kshared/values/value_errors.h"
#include "kshared/values/value_numeric.h"
#include "kshared/values/value_string.h"

namespace kor {

namespace internal {

namespace {

// The table's size: codes 0 to 31 have a slot. A type code of 32 or more needs this raised before
// `StandardMakers` may index with it.
constexpr size_t kCodeCount = 32;

// Nullability is part of the numeric classes, so the run-time flag has to choose between two of
// them.
template <class Yes, class No>
smart_ptr<I_Value> MakeNumeric(u32 flags, std::uintptr_t, std::uintptr_t) {
    if (flags & kValueNullable) return smart_ptr<I_Value>(new Yes());
    return smart_ptr<I_Value>(new No());
}

template <class Yes, class No>
smart_ptr<I_Value> MakeReal(u32 flags, std::uintptr_t p1, std::uintptr_t p2) {
    // The smart pointer takes ownership at once; the typed pointer is still needed because
    // precision and scale are not in `I_Value`.
    auto made = [p1, p2](auto* real) {
        smart_ptr<I_Value> value(real);
        real->put_Precision(static_cast<u16>(p1));
        real->put_Scale(static_cast<u16>(p2));
        return value;
    };
    if (flags & kValueNullable) return made(new Yes());
    return made(new No());
}

// A maker receives no type code, so the code is a template argument and each binary type gets its
// own function.
template <VALUE_TYPE Code>
smart_ptr<I_Value> MakeBinary(u32 flags, std::uintptr_t p1, std::uintptr_t) {
    return smart_ptr<I_Value>(new Value_Raw(Code, static_cast<u32>(p1), (flags & kValueNullable) != 0));
}

smart_ptr<I_Value> MakeString(u32 flags, std::uintptr_t p1, std::uintptr_t) {
    return CreateValue_String(flags, static_cast<u32>(p1));
}

// `p1` counts characters, not bytes.
smart_ptr<I_Value> MakeText(u32 flags, std::uintptr_t p1, std::uintptr_t) {
    smart_ptr<Value_text_null> text = CreateValue_Text(flags);
    text->ResizeChars(static_cast<u32>(p1));
    return text;
}

using MakerTable = std::array<ValueMaker, kCodeCount>;

// `t{}` sets the slots to null, which `CreateValue` reads as "no value class". The assignments
// after the numeric list run later, so they win for any code named in both.
MakerTable StandardMakers() {
    MakerTable t{};
#define KOR_MAKER(T, Code, Category, name) t[Code] = &MakeNumeric<Value_##name##_null, Value_##name>;
    KOR_NUMERIC_VALUES(KOR_MAKER)
#undef KOR_MAKER
    t[kTypeFloat] = &MakeReal<Value_float_null, Value_float>;
    t[kTypeDouble] = &MakeReal<Value_double_null, Value_double>;
    t[kTypeString] = &MakeString;
    t[kTypeVarChar] = &MakeString;
    t[kTypeText] = &MakeText;
    t[kTypeFixedBinary] = &MakeBinary<kTypeFixedBinary>;
    t[kTypeVarBinary] = &MakeBinary<kTypeVarBinary>;
    t[kTypeBLOB] = &MakeBinary<kTypeBLOB>;
    t[kTypePicture] = &MakeBinary<kTypePicture>;
    return t;
}

// Built on the first call, so makers work even during static initialisation of other code. Later
// registrations write the table without a lock and belong in start-up.
MakerTable& Makers() {
    static MakerTable table = StandardMakers();
    return table;
}

}  // namespace

smart_ptr<I_Value> CreateValue(VALUE_TYPE type, u32 flags, std::uintptr_t p1, std::uintptr_t p2) {
    if (type >= kCodeCount || Makers()[type] == nullptr) return nullptr;
    return Makers()[type](flags, p1, p2);
}

// The three interfaces are unrelated to `I_Value`, hence the run-time casts. A type that has none
// of them is returned as it is and the format is ignored.
smart_ptr<I_Value> CreateValue(VALUE_TYPE type, u32 flags, const DTFormat* format) {
    smart_ptr<I_Value> value = CreateValue(type, flags);
    if (!value) return value;
    if (auto* date = dynamic_cast<I_ValueDate*>(value.get())) date->put_DTFormat(format);
    if (auto* time = dynamic_cast<I_ValueTime*>(value.get())) time->put_DTFormat(format);
    if (auto* dateTime = dynamic_cast<I_ValueDateTime*>(value.get())) dateTime->put_DTFormat(format);
    return value;
}

// A code outside the table is ignored. A null maker makes the code unknown to `CreateValue`.
void RegisterValueMaker(VALUE_TYPE type, ValueMaker maker) noexcept {
    if (type < kCodeCount) Makers()[type] = maker;
}

// Replaces the whole table, so makers registered for codes the library does not fill are dropped
// too.
void RegisterStandardValues() noexcept { Makers() = StandardMakers(); }

}  // namespace internal

namespace {

// The date format of a value of a date kind, or null.
const DTFormat* FormatOf(const I_Value& value) {
    if (auto* date = dynamic_cast<const I_ValueDate*>(&value)) return date->get_DTFormat();
    if (auto* time = dynamic_cast<const I_ValueTime*>(&value)) return time->get_DTFormat();
    if (auto* dateTime = dynamic_cast<const I_ValueDateTime*>(&value)) return dateTime->get_DTFormat();
    return nullptr;
}

[[noreturn]] void ThrowNoValueClass(VALUE_TYPE type) { throw xValueError(err::kValueError, "", TypeCodeName(type)); }

}  // namespace

smart_ptr<I_Value> ConvertValue(const I_Value& value, VALUE_TYPE type) {
    // A value that is not nullable can still hold a NULL, so both are asked.
    const u32 flags = value.get_IsNullable() || value.get_IsNull() ? kValueNullable : kValueFlagsNone;
    smart_ptr<I_Value> result;
    switch (type) {
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
            result = internal::CreateValue(type, flags, value.get_StringLength());
            break;
        case kTypeFixedBinary:
        case kTypeVarBinary:
            // The larger of the two lengths is room enough whether the source is bytes or hex
            // text. A 3-byte source has a 6-digit text, so the target's maximum becomes 6 while it
            // holds 3 bytes.
            result =
                internal::CreateValue(type, flags, std::max<u32>(value.get_ByteLength(), value.get_StringLength()));
            break;
        case kTypeDate:
        case kTypeTime:
        case kTypeDateTime:
            // The result shares the source's format pointer, so the format must outlive both
            // values.
            result = internal::CreateValue(type, flags, FormatOf(value));
            break;
        default:
            result = internal::CreateValue(type, flags);
            break;
    }
    // Must precede `Assign`, as a code without a maker gives a null pointer.
    if (!result) ThrowNoValueClass(type);
    result->Assign(value);
    return result;
}

// `from` is only remembered for `get_From`; `Convert` does not check the source against it.
TypeConverter::TypeConverter(VALUE_TYPE from, VALUE_TYPE to)
    : mFrom(from), mTo(to), mTarget(internal::CreateValue(to, kValueNullable)) {
    if (!mTarget) ThrowNoValueClass(to);
}

// The returned reference is to the same object on each call, so a caller that needs to keep a
// result must clone it.
I_Value& TypeConverter::Convert(const I_Value& source) {
    mTarget->Assign(source);
    return *mTarget;
}

}  // namespace kor
