#pragma once

#include <cstdint>

#include "kshared/values/value.h"

namespace kor {

namespace internal {

// Makes a value of a type code, empty and not NULL. `flags` takes `EValueFlags`.
// The parameters depend on the type: the maximum length of a text or binary value in `p1`;
// the precision and scale of Float and Double in `p1` and `p2`. Date, time and date-time
// values take their format in the overload below. String and VarChar make a `Value_string`
// (type 19), Text a `Value_text_null` with room for `p1` characters. Null for a code that has
// no value class.
KSHARED_API smart_ptr<I_Value> CreateValue(VALUE_TYPE type, u32 flags = kValueFlagsNone, std::uintptr_t p1 = 0,
                                           std::uintptr_t p2 = 0);
// A date, time or date-time value that keeps `format` by pointer (null: the default format).
KSHARED_API smart_ptr<I_Value> CreateValue(VALUE_TYPE type, u32 flags, const DTFormat* format);

// The maker of one type code's values.
using ValueMaker = smart_ptr<I_Value> (*)(u32 flags, std::uintptr_t p1, std::uintptr_t p2);
// Installs or replaces the maker of a code.
KSHARED_API void RegisterValueMaker(VALUE_TYPE type, ValueMaker maker) noexcept;
// Installs the makers of the library's own classes. `CreateValue` works before it as well;
// start-up calls it to put back any maker a host replaced.
KSHARED_API void RegisterStandardValues() noexcept;

}  // namespace internal

// A new value of `type` holding `value`'s data and NULL state. The targets include VarChar
// (a string value), Text, RecID, OID and ObjectPtr; a text target is made long enough for the
// whole text. Throws `err::kValueError` when the data has no conversion, and for a type code
// without a value class.
KSHARED_API smart_ptr<I_Value> ConvertValue(const I_Value& value, VALUE_TYPE type);

// Converts the values of one type into another, over and over, into one value it keeps.
class KSHARED_API TypeConverter {
public:
    TypeConverter(VALUE_TYPE from, VALUE_TYPE to);

    VALUE_TYPE get_From() const noexcept { return mFrom; }
    VALUE_TYPE get_To() const noexcept { return mTo; }
    // The source's data in the target type; valid until the next call.
    I_Value& Convert(const I_Value& source);
    I_Value& get_Target() noexcept { return *mTarget; }

private:
    VALUE_TYPE mFrom;
    VALUE_TYPE mTo;
    smart_ptr<I_Value> mTarget;
};

}  // namespace kor
