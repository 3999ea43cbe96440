#pragma once

#include <unicode/ucol.h>

#include <atomic>

#include "kshared/text/text_services.h"
#include "text/ascii_collation.h"
#include "text/ascii_sort_keys.h"

namespace kor {

// One ICU collator, owned and closed with the wrapper.
class Collator_ICU final : public I_Collator {
public:
    explicit Collator_ICU(UCollator* handle) noexcept : mHandle(handle), mGeneration(NextGeneration()) {}
    ~Collator_ICU() override;
    Collator_ICU(const Collator_ICU&) = delete;
    Collator_ICU& operator=(const Collator_ICU&) = delete;

    // ICU no longer has the Hiragana attribute; its value is kept here and changes nothing.
    i32 GetAttribute(i32 attribute, TextStatus& status) const override;
    void SetAttribute(i32 attribute, i32 value, TextStatus& status) override;
    // Two texts of printable ASCII compare by the collator's weights of their characters,
    // where its rules allow that, without a call into ICU.
    i32 Compare(const UChar* text1, i32 length1, const UChar* text2, i32 length2, TextStatus& status) const override;
    const UChar* Find(const UChar* text, i32 textLength, const UChar* pattern, i32 patternLength,
                      TextStatus& status) const override;
    bool IsEqual(const I_Collator* other) const override;
    void* get_Handle() const override { return mHandle; }

    // The sort key of a text: bytes whose order (memcmp, the shorter first where one is a
    // prefix of the other) is the order `Compare` gives, ending in a single zero byte, the only
    // zero of the key. Answers the key's length with that byte; when it exceeds `capacity` the
    // bytes written mean nothing and the text must be asked again with room for them. 0 on
    // failure. A text of printable ASCII gets its key from tables where the collator allows,
    // the same bytes ICU writes.
    i32 SortKey(const UChar* text, i32 length, u8* out, i32 capacity) const;
    // A number of the collator's state that no other collator of the process shares and that
    // changes with every attribute set, so that sort keys kept from an earlier state, or from a
    // collator made since at the same address, can be told apart from current ones.
    u64 get_Generation() const noexcept { return mGeneration; }

private:
    static u64 NextGeneration() noexcept;
    // The tables of printable ASCII for the collator's current state, built at their first
    // use and shared by every collator of the process with the same rules and settings; each
    // is refused when the collator's rules do not allow it.
    struct AsciiTables {
        AsciiCollation order;
        AsciiSortKeys keys;
        bool hasOrder = false;
        bool hasKeys = false;
    };
    const AsciiTables& Ascii() const {
        const AsciiTables* tables = mAscii.load(std::memory_order_acquire);
        return tables != nullptr ? *tables : FindAscii();
    }
    const AsciiTables& FindAscii() const;

    UCollator* mHandle;
    mutable std::atomic<const AsciiTables*> mAscii{nullptr};
    i32 mHiragana = UCOL_OFF;
    u64 mGeneration;
};

}  // namespace kor
