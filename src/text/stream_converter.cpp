/*
 * Converts a stream between UTF-16 and a named encoding through one ICU converter that lives as
 * long as its object. Both directions fill a block on the stack, append it to the caller's string
 * and go round again while ICU reports a full block. The converter is set to stop at bad input,
 * and the Refuse methods then ask it for the offending bytes or units to build the exception's
 * text. Free functions beside the class settle encoding names and byte-order marks.
 */
#include "text/stream_converter.h"

#include <unicode/ucnv.h>

#include <cstdio>
#include <string>

#include "kshared/base/exception.h"
#include "kshared/text/conversion.h"
#include "kshared/text/unicode_routines.h"

namespace kor {

namespace {

// Compares without regard to ASCII case; `upper` must already be in capitals. The test for its
// zero inside the loop stops a longer name from reading past it, and the one at the end refuses a
// name that is merely its beginning, such as "UTF" for "UTF16".
bool SameName(std::string_view name, const char* upper) noexcept {
    size_t i = 0;
    for (; i < name.size(); ++i) {
        const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
        if (upper[i] == 0 || c != upper[i]) return false;
    }
    return upper[i] == 0;
}

}  // namespace

const char* DetectFileSignature(const char* head, u32 count, u32& markLength) noexcept {
    markLength = 0;
    // The detector is reached through a pointer that may be null; the file then counts as having
    // no mark.
    if (pku_detectUnicodeSignature == nullptr) return nullptr;
    i32 length = 0;
    TextStatus status = kTextOK;
    const char* detected = pku_detectUnicodeSignature(head, static_cast<i32>(count), &length, &status);
    if (detected != nullptr && length > 0) markLength = static_cast<u32>(length);
    return detected;
}

bool IsUtf16LittleEndianName(std::string_view name) noexcept {
    return SameName(name, "UTF-16") || SameName(name, "UTF16") || SameName(name, "UTF-16LE") ||
           SameName(name, "UTF16LE");
}

std::string ConverterNameFor(std::string_view name) {
    if (SameName(name, "UTF-32") || SameName(name, "UTF32")) return "UTF-32LE";
    return std::string(name);
}

// ---------------------------------------------------------------- StreamConverter

StreamConverter::StreamConverter(const char* name, EUnmappable unmappable) : mName(name) {
    UErrorCode code = U_ZERO_ERROR;
    mHandle = ucnv_open(name, &code);
    // A constructor that throws never gets its destructor run, so a handle has to be closed here.
    if (U_FAILURE(code) || mHandle == nullptr) {
        if (mHandle != nullptr) ucnv_close(mHandle);
        throw xFeatureError(kErrUnknownEncoding, name);
    }
    // ICU writes a substitute by default, so the other setting needs no call. Decoding is strict
    // under both settings.
    if (unmappable == EUnmappable::kRefused)
        ucnv_setFromUCallBack(mHandle, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &code);
    ucnv_setToUCallBack(mHandle, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &code);
}

void StreamConverter::RefuseBytes(u64 position) const {
    char bytes[32];
    int8_t count = 32;
    UErrorCode code = U_ZERO_ERROR;
    ucnv_getInvalidChars(mHandle, bytes, &count, &code);
    if (U_FAILURE(code)) count = 0;
    std::string text = "bytes that the encoding " + mName + " reads as no character (";
    for (int8_t i = 0; i < count; ++i) {
        // Room for a space, two hex digits and the closing zero.
        char digits[4];
        std::snprintf(digits, sizeof digits, "%s%02X", i > 0 ? " " : "",
                      unsigned(static_cast<unsigned char>(bytes[i])));
        text += digits;
    }
    // The converter has already read past the bad bytes, so their count is taken off: two bad
    // bytes that end at position 10 are reported at byte 8.
    text += ") at byte " + std::to_string(position - u64(count)) +
            " of the text after its mark: the file is in another encoding, or damaged";
    throw xFeatureError(kErrUnknownEncoding, text.c_str());
}

void StreamConverter::RefuseCharacter() const {
    UChar units[8];
    int8_t count = 8;
    UErrorCode code = U_ZERO_ERROR;
    ucnv_getInvalidUChars(mHandle, units, &count, &code);
    std::string text = "a character that the encoding " + mName + " lacks (";
    for (int8_t i = 0; U_SUCCESS(code) && i < count; ++i) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%sU+%04X", i > 0 ? " " : "", unsigned(units[i]));
        text += digits;
    }
    text += "): UTF-8 holds every character, and UTF-16 every text";
    throw xFeatureError(kErrUnknownEncoding, text.c_str());
}

StreamConverter::~StreamConverter() { ucnv_close(mHandle); }

bool StreamConverter::IsUtf16BigEndian() const { return ucnv_getType(mHandle) == UCNV_UTF16_BigEndian; }

void StreamConverter::FromUnicode(std::u16string_view text, bool last, std::string& bytes) {
    const UChar* source = text.data();
    const UChar* const sourceEnd = source + text.size();
    char block[16384];
    for (;;) {
        char* target = block;
        UErrorCode code = U_ZERO_ERROR;
        ucnv_fromUnicode(mHandle, &target, block + sizeof block, &source, sourceEnd, nullptr, last, &code);
        bytes.append(block, static_cast<size_t>(target - block));
        // ICU has moved `source` on and holds back any output that did not fit, so the next round
        // simply continues with an empty block.
        if (code == U_BUFFER_OVERFLOW_ERROR) continue;
        if (code == U_INVALID_CHAR_FOUND || code == U_ILLEGAL_CHAR_FOUND) RefuseCharacter();
        if (U_FAILURE(code)) throw xFeatureError(kErrUnknownEncoding, u_errorName(code));
        return;
    }
}

void StreamConverter::ToUnicode(std::string_view bytes, bool last, std::u16string& text) {
    const char* source = bytes.data();
    const char* const sourceEnd = source + bytes.size();
    UChar block[8192];
    for (;;) {
        UChar* target = block;
        UErrorCode code = U_ZERO_ERROR;
        ucnv_toUnicode(mHandle, &target, block + 8192, &source, sourceEnd, nullptr, last, &code);
        text.append(block, static_cast<size_t>(target - block));
        if (code == U_BUFFER_OVERFLOW_ERROR) continue;
        // Bytes of earlier calls plus those consumed in this one give the position in the whole
        // stream. The total therefore grows only after this check; adding the block sooner would
        // count it twice.
        if (code == U_INVALID_CHAR_FOUND || code == U_ILLEGAL_CHAR_FOUND || code == U_TRUNCATED_CHAR_FOUND)
            RefuseBytes(mBytesRead + u64(source - bytes.data()));
        mBytesRead += bytes.size();
        if (U_FAILURE(code)) throw xFeatureError(kErrUnknownEncoding, u_errorName(code));
        return;
    }
}

}  // namespace kor
