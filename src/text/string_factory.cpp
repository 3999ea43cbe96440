/*
 * Turns each form of the factory's Create into a String_ICU constructor call through Make.
 * Differences in fill, count and range are evened out before that call.
 */
#include "text/string_factory.h"

#include <new>

#include "text/string_icu.h"

namespace kor {

namespace {

template <class... Args>
I_String* Make(Args&&... args) {
    // Only std::bad_alloc becomes null; an xException from the constructor, as for a capacity that
    // is too large, reaches the caller.
    try {
        return new String_ICU(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

I_String* StringFactory::Create(u32 capacity, char fill, i32 count) {
    const auto widened = static_cast<UChar>(static_cast<i16>(static_cast<signed char>(fill)));
    return Make(capacity, widened, count);
}

I_String* StringFactory::Create(u32 capacity, UChar fill, i32 count) {
    // The cap keeps the cast from turning negative; a capacity of 10 gives a count of 10.
    if (count == -1) count = static_cast<i32>(std::min<u32>(capacity, 0x7FFFFFFE));
    return Make(capacity, fill, count);
}

I_String* StringFactory::Create(const char* text, i32 length, I_Converter* converter) {
    return Make(text, length, converter);
}

I_String* StringFactory::Create(const char* text, i32 length, const char* encoding) {
    return Make(text, length, encoding);
}

I_String* StringFactory::Create(const UChar* text, i32 length) { return Make(text, length); }

I_String* StringFactory::Create(const UChar* begin, const UChar* end) {
    // A null or reversed range passes 0, since a negative length would ask for a search for the
    // closing zero.
    return Make(begin, begin != nullptr && end > begin ? static_cast<i32>(end - begin) : 0);
}

I_String* StringFactory::Create(const UChar* text) { return Make(text, -1); }

I_StringFactory* get_StringFactory() {
    // Held by a counted reference of its own, so that no body's release can end it.
    static const smart_ptr<StringFactory> factory(new StringFactory);
    return factory.get();
}

}  // namespace kor
