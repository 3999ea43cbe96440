#pragma once

#include <unicode/ucnv.h>
#include <string>

#include "kshared/text/text_services.h"

namespace kor {

// One ICU converter between UTF-16 and an encoding. A name that ICU does not know leaves
// no converter: the type is then -1 and every conversion fails with an argument error.
class Converter_ICU final : public I_Converter {
public:
    // ICU's default converter.
    Converter_ICU();
    explicit Converter_ICU(const char* encoding);
    ~Converter_ICU() override;
    Converter_ICU(const Converter_ICU&) = delete;
    Converter_ICU& operator=(const Converter_ICU&) = delete;

    // The name the converter was opened with.
    const String& get_Name() const override;
    bool get_IsNotUTF16() const override { return mIsNotUTF16; }
    i32 get_Type() const override;
    i32 get_MaxCharSize() const override;
    i32 FromUnicode(char* destination, i32 capacity, const UChar* source, i32 length, TextStatus& status) override;
    void ToUnicodeStream(UChar*& target, const UChar* targetLimit, const char*& source, const char* sourceLimit,
                         bool flush, TextStatus& status) override;
    i32 ToUnicode(UChar* destination, i32 capacity, const char* source, i32 length, TextStatus& status) override;

    UConverter* get_Handle() const noexcept { return mHandle; }

private:
    UConverter* mHandle = nullptr;
    bool mIsNotUTF16 = true;
    std::string mOpenedName;
    mutable String mName;  // made on first request, when strings surely work
};

}  // namespace kor
