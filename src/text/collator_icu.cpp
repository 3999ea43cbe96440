/*
 * Compares, searches and makes sort keys with one ICU collator, trying tables of printable ASCII
 * before calling ICU. The tables sit in a process-wide map keyed by the collator's settings and
 * rules; each collator caches a pointer to its entry. SetAttribute drops that pointer and takes a
 * new generation, and since it alters the ICU collator without a lock it must not run beside other
 * calls on the same object.
 */
#include "text/collator_icu.h"

#include <unicode/coll.h>
#include <unicode/usearch.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kor {

Collator_ICU::~Collator_ICU() { ucol_close(mHandle); }

u64 Collator_ICU::NextGeneration() noexcept {
    // Incremented before it is returned, so the first collator gets 1 and 0 can stand for no
    // generation.
    static std::atomic<u64> generations{0};
    return ++generations;
}

i32 Collator_ICU::GetAttribute(i32 attribute, TextStatus& status) const {
    if (attribute == UCOL_HIRAGANA_QUATERNARY_MODE) return mHiragana;
    auto code = static_cast<UErrorCode>(status);
    const UColAttributeValue value = ucol_getAttribute(mHandle, static_cast<UColAttribute>(attribute), &code);
    status = code;
    return value;
}

// The slow path behind Ascii(), taken at first use and after each attribute change. Threads that
// arrive together find the same entry and store the same pointer.
const Collator_ICU::AsciiTables& Collator_ICU::FindAscii() const {
    // What decides the tables: every setting, the locale the rules came from, and the rules.
    UErrorCode code = U_ZERO_ERROR;
    std::u16string identity;
    // One unit per attribute, shifted so that ICU's -1 for a default becomes 0xFF and UCOL_OFF,
    // 16, becomes 0x110.
    for (i32 attribute = 0; attribute < UCOL_ATTRIBUTE_COUNT; ++attribute)
        identity.push_back(
            static_cast<UChar>(ucol_getAttribute(mHandle, static_cast<UColAttribute>(attribute), &code) + 0x100));
    const char* locale = ucol_getLocaleByType(mHandle, ULOC_ACTUAL_LOCALE, &code);
    for (const char* c = locale != nullptr ? locale : ""; *c != 0; ++c) identity.push_back(static_cast<UChar>(*c));
    // The zero separates locale name and rules, so that the end of one cannot be taken for the
    // start of the other.
    identity.push_back(0);
    i32 length = 0;
    const UChar* rules = ucol_getRules(mHandle, &length);
    identity.append(rules, static_cast<size_t>(length));

    struct Shared {
        std::unique_ptr<UCollator, void (*)(UCollator*)> source{nullptr, ucol_close};
        AsciiTables tables;
    };
    // Kept to the end of the process, so that no collator outlives the tables it points at.
    static std::mutex guard;
    static auto& shared = *new std::map<std::u16string, std::unique_ptr<Shared>>();
    // Held while an entry is built, so each set of tables is built once and later arrivals wait
    // for it.
    const std::lock_guard<std::mutex> lock(guard);
    // Collators whose settings could not be read share one entry without tables, which sends all
    // their work to ICU.
    std::unique_ptr<Shared>& entry = shared[U_SUCCESS(code) ? identity : std::u16string()];
    if (!entry) {
        entry = std::make_unique<Shared>();
        // The tables keep a copy of the collator of their own, which they ask for runs later.
        UErrorCode cloned = U_ZERO_ERROR;
        // The collator at hand may be changed or closed while the entry lives on, hence the clone.
        entry->source.reset(U_SUCCESS(code) ? CloneCollator(mHandle, cloned) : nullptr);
        if (const UCollator* source = entry->source.get(); source != nullptr && U_SUCCESS(cloned)) {
            entry->tables.hasOrder = entry->tables.order.Build(source);
            entry->tables.hasKeys = entry->tables.hasOrder && entry->tables.keys.Build(source);
        }
    }
    // The release store pairs with the acquire load in Ascii(): a thread that sees the pointer
    // also sees finished tables.
    mAscii.store(&entry->tables, std::memory_order_release);
    return entry->tables;
}

void Collator_ICU::SetAttribute(i32 attribute, i32 value, TextStatus& status) {
    mGeneration = NextGeneration();
    mAscii.store(nullptr, std::memory_order_release);
    if (attribute == UCOL_HIRAGANA_QUATERNARY_MODE) {
        mHiragana = value;
        return;
    }
    auto code = static_cast<UErrorCode>(status);
    ucol_setAttribute(mHandle, static_cast<UColAttribute>(attribute), static_cast<UColAttributeValue>(value), &code);
    status = code;
}

i32 Collator_ICU::Compare(const UChar* text1, i32 length1, const UChar* text2, i32 length2, TextStatus& status) const {
    status = kTextOK;
    // A negative length marks a zero-terminated text, which goes straight to ICU.
    if (length1 >= 0 && length2 >= 0)
        if (const AsciiTables& ascii = Ascii(); ascii.hasOrder) {
            i32 order;
            // `order` holds an answer only when this returns true; otherwise ICU decides.
            if (ascii.order.Compare(text1, length1, text2, length2, order)) return order;
        }
    return ucol_strcoll(mHandle, text1, length1, text2, length2);
}

i32 Collator_ICU::SortKey(const UChar* text, i32 length, u8* out, i32 capacity) const {
    if (const AsciiTables& ascii = Ascii(); ascii.hasKeys)
        if (const i32 size = ascii.keys.SortKey(text, length, out, capacity); size > 0) return size;
    return ucol_getSortKey(mHandle, text, length, out, capacity);
}

const UChar* Collator_ICU::Find(const UChar* text, i32 textLength, const UChar* pattern, i32 patternLength,
                                TextStatus& status) const {
    status = kTextOK;
    UErrorCode code = U_ZERO_ERROR;
    UStringSearch* search = usearch_openFromCollator(pattern, patternLength, text, textLength, mHandle, nullptr, &code);
    if (U_FAILURE(code)) {
        status = code;
        return nullptr;
    }
    const i32 at = usearch_first(search, &code);
    usearch_close(search);
    // A match at offset 6 answers text + 6, a pointer into the caller's own text.
    return U_SUCCESS(code) && at != USEARCH_DONE ? text + at : nullptr;
}

bool Collator_ICU::IsEqual(const I_Collator* other) const {
    if (other == nullptr) return false;
    const auto* handle = static_cast<const UCollator*>(other->get_Handle());
    if (handle == mHandle) return true;
    TextStatus status = kTextOK;
    // ICU compares the collators behind the handles; the Hiragana value lives outside them and is
    // compared apart.
    return *icu::Collator::fromUCollator(mHandle) == *icu::Collator::fromUCollator(handle) &&
           mHiragana == other->GetAttribute(UCOL_HIRAGANA_QUATERNARY_MODE, status);
}

}  // namespace kor
