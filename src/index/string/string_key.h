#pragma once

#include "kshared/base/types.h"
#include "kshared/base/unknown.h"
#include "kshared/text/text_services.h"
#include "kshared/values/value_string.h"

namespace kor {

// Reads the whole stored text of a record for a string index whose key of that record was
// cut to fit a page entry. The field storage that owns the index provides it.
class I_IndexTextSource : public virtual I_Unknown {
public:
    // Fills `value` with the record's text; false when the record has none.
    virtual bool ReadText(RecID recID, I_Value& value) = 0;
};

// The longest key image of a string entry, length byte excluded.
inline constexpr u32 kMaxKeyImageBytes = 255;
// A key this long or longer may stand for a longer text: the next character would not have fit.
inline constexpr u32 kMayBeCutImageBytes = kMaxKeyImageBytes - 3;

// Turns a text into the key a string page stores: the text itself when its image fits an
// entry, else its longest prefix of whole characters whose image fits. With a storage
// converter the key holds the encoded text, as the field stores it.
class StringKeyMaker {
public:
    // `prototype` is the index's key value (its locale settings travel with the keys);
    // `converter` is borrowed and may be null.
    StringKeyMaker(const Value_string& prototype, I_Converter* converter);

    // The key of `value`: `value` itself when it has the field's settings and needs no
    // conversion or cut, else a working value owned by this maker, valid until the next call.
    const I_Value& KeyOf(const I_Value& value);
    // Whether the last `KeyOf` cut the text.
    bool get_WasCut() const { return mCut; }
    // The key the last `KeyOf` answered, as a string value; null for a null value.
    const Value_string* get_LastKey() const { return mLast; }
    // Whether an image of this many bytes may be the key of a longer text.
    static bool MayBeCut(u32 imageBytes) { return imageBytes >= kMayBeCutImageBytes; }

    I_Converter* get_Converter() const { return mConverter; }

private:
    // Puts units [0, n) of `text` into the working value, encoded when there is a converter.
    void Fill(const UChar* text, u32 n);

    I_Converter* mConverter;
    I_Localizable* mSettings;         // the field's, whose collator orders the keys
    smart_ptr<Value_string> mWork;    // UTF-16 or single-byte, by the converter
    smart_ptr<Value_string> mSource;  // the UTF-16 prefix handed to the converter
    std::u16string mText;
    bool mCut = false;
    const Value_string* mLast = nullptr;
};

}  // namespace kor
