#pragma once

#include "kshared/base/string.h"
#include "kshared/base/unknown.h"

namespace kor {

// Makes `String_ICU` bodies. Each maker returns a new body with a count of 0, or null when
// memory runs out.
class StringFactory final : public Unknown_Imp<I_StringFactory> {
public:
    // Widens `fill` with the sign of its byte: 0xE9 gives U+FFE9.
    I_String* Create(u32 capacity, char fill, i32 count) override;
    // A count of -1 fills the whole capacity.
    I_String* Create(u32 capacity, UChar fill, i32 count) override;
    I_String* Create(const char* text, i32 length, I_Converter* converter) override;
    I_String* Create(const char* text, i32 length, const char* encoding) override;
    I_String* Create(const UChar* text, i32 length) override;
    I_String* Create(const UChar* begin, const UChar* end) override;
    I_String* Create(const UChar* text) override;
};

// The one factory of the process, made on first use and kept until exit.
I_StringFactory* get_StringFactory();

}  // namespace kor
