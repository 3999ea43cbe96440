/*
 * Gives every property class setters that throw; a class overrides those that suit its kind of
 * value. The error names the refused operation and the property.
 */
#include "kshared/props/property.h"

#include "kshared/base/exception.h"

namespace kor {

void Property::ThrowWrongKind(const char* operation) const {
    throw xInternalError(kErrWrongKind, String(operation), mName);
}

void Property::put_Boolean(bool) { ThrowWrongKind("I_Property::put_Boolean"); }
void Property::put_Long(i32) { ThrowWrongKind("I_Property::put_Long"); }
void Property::put_String(const String&) { ThrowWrongKind("I_Property::put_String"); }
void Property::put_I_Unknown(smart_ptr<I_Unknown>) { ThrowWrongKind("I_Property::put_I_Unknown"); }

}  // namespace kor
