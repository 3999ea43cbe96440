#pragma once

#include <unicode/ucol.h>

#include "kshared/text/text_services.h"

namespace kor {

// One ICU collator, owned and closed with the wrapper.
class Collator_ICU final : public I_Collator {
public:
    explicit Collator_ICU(UCollator* handle) noexcept : mHandle(handle) {}
    ~Collator_ICU() override;
    Collator_ICU(const Collator_ICU&) = delete;
    Collator_ICU& operator=(const Collator_ICU&) = delete;

    // ICU no longer has the Hiragana attribute; its value is kept here and changes nothing.
    i32 GetAttribute(i32 attribute, TextStatus& status) const override;
    void SetAttribute(i32 attribute, i32 value, TextStatus& status) override;
    i32 Compare(const UChar* text1, i32 length1, const UChar* text2, i32 length2, TextStatus& status) const override;
    const UChar* Find(const UChar* text, i32 textLength, const UChar* pattern, i32 patternLength,
                      TextStatus& status) const override;
    bool IsEqual(const I_Collator* other) const override;
    void* get_Handle() const override { return mHandle; }

private:
    UCollator* mHandle;
    i32 mHiragana = UCOL_OFF;
};

}  // namespace kor
