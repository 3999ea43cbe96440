#include "index/string/string_key.h"

#include <unicode/utf16.h>

#include <algorithm>

namespace kor {

namespace {

// UTF-16 images hold whole code units: at most 127 of them.
constexpr u32 kMaxKeyUnits = (kMaxKeyImageBytes - 1) / 2;
// Room of the single-byte working value: no character takes more than 4 bytes.
constexpr u32 kEncodedRoom = 4 * kMaxKeyImageBytes;

// Steps back from `n` so that the prefix [0, n) does not end inside a surrogate pair.
u32 WholeCharacters(const UChar* text, u32 n, u32 length) {
    if (n > 0 && n < length && U16_IS_LEAD(text[n - 1]) && U16_IS_TRAIL(text[n])) --n;
    return n;
}

}  // namespace

StringKeyMaker::StringKeyMaker(const Value_string& prototype, I_Converter* converter)
    : mConverter(converter),
      mSettings(prototype.get_Localizable()),
      mWork(CreateValue_String(0, converter != nullptr ? kEncodedRoom : kMaxKeyUnits, prototype.get_Localizable(),
                               converter != nullptr)) {
    if (mConverter != nullptr) mSource = CreateValue_String(0, kMaxKeyImageBytes, prototype.get_Localizable());
}

void StringKeyMaker::Fill(const UChar* text, u32 n) {
    if (mConverter == nullptr) {
        mWork->put_String(text, text + n);
        return;
    }
    mSource->put_String(text, text + n);
    mWork->DoAssignFromUTF16(*mSource, mConverter);
}

const I_Value& StringKeyMaker::KeyOf(const I_Value& value) {
    mCut = false;
    mLast = nullptr;
    if (value.get_IsNull()) return value;
    const auto* text = dynamic_cast<const Value_string*>(&value);
    const bool plain = text != nullptr && !text->get_IsSingleByte();
    if (plain && mConverter == nullptr && text->get_ByteLength() <= kMaxKeyImageBytes - 1 &&
        text->get_Localizable() == mSettings) {
        mLast = text;
        return value;
    }
    mLast = mWork.get();

    const UChar* units;
    u32 length;
    if (plain) {
        units = text->get_Text();
        length = text->get_Length();
    } else {
        mText.assign(value.get_StringLength() + 1, u'\0');
        length = static_cast<u32>(value.get_String(mText.data(), static_cast<i32>(mText.size())) - mText.data());
        units = mText.data();
    }

    if (mConverter == nullptr) {
        const u32 n = length <= kMaxKeyUnits ? length : WholeCharacters(units, kMaxKeyUnits, length);
        mCut = n < length;
        Fill(units, n);
        return *mWork;
    }

    // Every unit takes at least one byte, so more than the image's bytes never fit.
    u32 n = std::min(length, kMaxKeyImageBytes);
    n = WholeCharacters(units, n, length);
    Fill(units, n);
    while (mWork->get_ByteLength() > kMaxKeyImageBytes && n > 0) {
        // Shrink in proportion first, then by single characters.
        const u32 bytes = mWork->get_ByteLength();
        u32 next = static_cast<u32>(u64{n} * kMaxKeyImageBytes / bytes);
        if (next >= n) next = n - 1;
        n = WholeCharacters(units, next, length);
        Fill(units, n);
    }
    // The proportional steps may have cut more than needed: take back what still fits.
    while (n < length) {
        u32 next = n + 1;
        if (next < length && U16_IS_LEAD(units[n]) && U16_IS_TRAIL(units[next])) ++next;
        Fill(units, next);
        if (mWork->get_ByteLength() > kMaxKeyImageBytes) {
            Fill(units, n);
            break;
        }
        n = next;
    }
    mCut = n < length;
    return *mWork;
}

}  // namespace kor
