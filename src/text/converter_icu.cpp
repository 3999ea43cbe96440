/*
 * Wraps one ICU converter, opened by name or as ICU's default, and forwards conversions to it. The
 * status goes in and out of each conversion, so a failure left from an earlier call stops the next
 * one before it converts. FromUnicode and ToUnicode take whole texts and start from a reset
 * converter, while ToUnicodeStream carries state from call to call.
 */
#include "text/converter_icu.h"

namespace kor {

namespace {

UConverter* Open(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* handle = ucnv_open(name, &status);
    if (U_FAILURE(status)) {
        ucnv_close(handle);
        return nullptr;
    }
    return handle;
}

}  // namespace

Converter_ICU::Converter_ICU() : mHandle(Open(nullptr)) {
    if (mHandle != nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        // Copied into a string of its own, since the text belongs to ICU's converter.
        mOpenedName = ucnv_getName(mHandle, &status);
    }
    // Without a converter the type is -1, which matches none of the three, so the encoding counts
    // as not UTF-16.
    mIsNotUTF16 =
        get_Type() != UCNV_UTF16_BigEndian && get_Type() != UCNV_UTF16_LittleEndian && get_Type() != UCNV_UTF16;
}

Converter_ICU::Converter_ICU(const char* encoding)
    : mHandle(encoding != nullptr ? Open(encoding) : nullptr), mOpenedName(encoding != nullptr ? encoding : "") {
    mIsNotUTF16 =
        get_Type() != UCNV_UTF16_BigEndian && get_Type() != UCNV_UTF16_LittleEndian && get_Type() != UCNV_UTF16;
}

Converter_ICU::~Converter_ICU() {
    if (mHandle != nullptr) ucnv_close(mHandle);
}

const String& Converter_ICU::get_Name() const {
    if (mName.isEmpty() && !mOpenedName.empty())
        mName.assign(mOpenedName.c_str(), static_cast<i32>(mOpenedName.size()));
    return mName;
}

i32 Converter_ICU::get_Type() const { return mHandle != nullptr ? ucnv_getType(mHandle) : -1; }

i32 Converter_ICU::get_MaxCharSize() const { return mHandle != nullptr ? ucnv_getMaxCharSize(mHandle) : 0; }

i32 Converter_ICU::FromUnicode(char* destination, i32 capacity, const UChar* source, i32 length, TextStatus& status) {
    auto code = static_cast<UErrorCode>(status);
    const i32 n = ucnv_fromUChars(mHandle, destination, capacity, source, length, &code);
    status = code;
    return n;
}

// Moves both pointers past what was converted and keeps an unfinished character for the next call:
// in UTF-8, E2 82 at the end of one piece and AC at the start of the next give one "€". Pass
// `flush` only with the last piece. After an overflow, make room and reset the status before
// calling again.
void Converter_ICU::ToUnicodeStream(UChar*& target, const UChar* targetLimit, const char*& source,
                                    const char* sourceLimit, bool flush, TextStatus& status) {
    auto code = static_cast<UErrorCode>(status);
    ucnv_toUnicode(mHandle, &target, targetLimit, &source, sourceLimit, nullptr, flush, &code);
    status = code;
}

i32 Converter_ICU::ToUnicode(UChar* destination, i32 capacity, const char* source, i32 length, TextStatus& status) {
    auto code = static_cast<UErrorCode>(status);
    const i32 n = ucnv_toUChars(mHandle, destination, capacity, source, length, &code);
    status = code;
    return n;
}

}  // namespace kor
