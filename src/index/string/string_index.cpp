#include "index/string/string_index.h"

#include <algorithm>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/pages/index_page_file.h"
#include "index/string/string_iterator.h"
#include "index/string/string_page.h"
#include "index/styles/index_style.h"
#include "kor/text.h"
#include "kshared/text/unicode_routines.h"
#include "text/break_iterator_icu.h"

namespace kor {

namespace {

// A Text field's value takes at most this many characters into an index search.
constexpr u32 kTextKeyChars = IndexPageStore::kPageSize / 2;

}  // namespace

Index_String::Index_String(const I_Value& keyValue, std::unique_ptr<IndexPageStore> store, const String& name,
                           I_IndexStyle* style, bool unique, I_Converter* converter)
    : Index_NotUnique(keyValue, std::move(store), name, converter),
      mPrototype(dynamic_cast<const Value_string*>(&get_Key())),
      mConverter(converter),
      mUnique(unique) {
    if (mPrototype == nullptr) throw xIndexError(err::kIndexCorrupted, name);
    if (auto* text = dynamic_cast<Value_text_null*>(get_KeyValue().get())) text->ResizeChars(kTextKeyChars);
    // With a converter the keys are the texts' bytes in the storage encoding, and the key value
    // that reads and orders them back holds such bytes too.
    if (converter != nullptr) {
        if (auto* key = dynamic_cast<Value_string*>(get_KeyValue().get())) {
            key->put_IsSingleByte(true);
            key->put_Allocated(kMaxKeyImageBytes + 1);
        }
    }
    mKeys = std::make_unique<StringKeyMaker>(*mPrototype, mConverter);
    mWord = CreateValue_Text(0, mPrototype->get_Localizable());
    mRecord = CreateValue_Text(0, mPrototype->get_Localizable());
    ReadOptions(style);
    if (get_IsSwapped()) put_Swapper(std::make_unique<Index_String_Page_ByteSwapper>());
}

Index_String::~Index_String() = default;

void Index_String::ReadOptions(I_IndexStyle* style) {
    if (style == nullptr) return;
    auto* options = static_cast<I_PropertyContainer*>(style->QueryInterface(I_PropertyContainer::kIID));
    if (options == nullptr) return;
    if (smart_ptr<I_Property> byWords = options->get_Property(String("bywords"))) mByWords = byWords->get_Boolean();
    if (!mByWords) return;
    I_Localizable* settings = mPrototype->get_Localizable();
    mBreaker = CreateBreakIterator(settings != nullptr ? settings->get_Locale() : nullptr);
    if (smart_ptr<I_Property> length = options->get_Property(String("ignorelength")))
        mIgnoreLength = static_cast<u32>(std::max(length->get_Long(), 0));
    if (smart_ptr<I_Property> words = options->get_Property(String("ignorewords"))) {
        const String text = words->get_String();
        mIgnoreText.assign(text.begin(), text.end());
        mIgnoreWords = Split(mIgnoreText.data(), mIgnoreText.data() + mIgnoreText.size());
    }
}

smart_ptr<I_IndexIterator> Index_String::CreateIterator() { return new Index_String_Iterator(*this); }

std::unique_ptr<Index_Page_imp> Index_String::CreatePageObject() { return std::make_unique<Index_String_Page>(*this); }

// Words.

std::unique_ptr<WordArray> Index_String::Split(const UChar* begin, const UChar* end) const {
    if (!mBreaker) return nullptr;
    auto words = std::make_unique<WordArray>(*mBreaker, begin, end, mPrototype->get_Collator());
    if (words->get_IsEmpty()) return nullptr;
    return words;
}

bool Index_String::IsTaken(const WordArray::Word& word) const {
    if (word.length <= mIgnoreLength) return false;
    return !mIgnoreWords || !mIgnoreWords->Holds(word.start, word.length);
}

std::u16string_view Index_String::TextOf(const I_Value& value, std::u16string& buffer) {
    const auto* text = dynamic_cast<const Value_string*>(&value);
    if (text != nullptr && !text->get_IsSingleByte()) return {text->get_Text(), text->get_Length()};
    buffer.assign(value.get_StringLength() + 1, u'\0');
    const UChar* end = value.get_String(buffer.data(), static_cast<i32>(buffer.size()));
    return {buffer.data(), static_cast<size_t>(end - buffer.data())};
}

template <class Step>
void Index_String::ForEachKey(const I_Value& value, Step step) {
    if (mByWords && !value.get_IsNull()) {
        std::u16string buffer;
        const std::u16string_view text = TextOf(value, buffer);
        if (std::unique_ptr<WordArray> words = Split(text.data(), text.data() + text.size())) {
            for (u32 i = 0; i < words->get_Count(); ++i) {
                const WordArray::Word& word = (*words)[i];
                if (!IsTaken(word)) continue;
                mWord->put_String(word.start, word.start + word.length);
                mWhole = mWord.get();
                step(mKeys->KeyOf(*mWord));
            }
            return;
        }
    }
    mWhole = &value;
    step(mKeys->KeyOf(value));
}

bool Index_String::InsertIntoPages(const I_Value* value, RecID recID) {
    if (value == nullptr || value->get_IsNull()) return true;
    struct Clear {
        const I_Value*& whole;
        ~Clear() { whole = nullptr; }
    } clear{mWhole};
    ForEachKey(*value, [&](const I_Value& key) {
        Index_Imp::InsertIntoPages(&key, recID);
        static_cast<const Index_String_Page&>(get_WorkPage()).RememberShape();
    });
    return true;
}

bool Index_String::RemoveFromPages(const I_Value* value, RecID recID) {
    if (value == nullptr || value->get_IsNull()) return true;
    struct Clear {
        const I_Value*& whole;
        ~Clear() { whole = nullptr; }
    } clear{mWhole};
    ForEachKey(*value, [&](const I_Value& key) {
        Index_Imp::RemoveFromPages(&key, recID);
        static_cast<const Index_String_Page&>(get_WorkPage()).RememberShape();
    });
    return true;
}

String Index_String::get_Options(const String& text) {
    if (!mByWords) return String();
    std::unique_ptr<WordArray> words = Split(text.begin(), text.end());
    if (!words) return String();
    std::u16string joined;
    joined.reserve(14 * words->get_Count());
    for (u32 i = 0; i < words->get_Count(); ++i) {
        const WordArray::Word& word = (*words)[i];
        if (!IsTaken(word)) continue;
        if (!joined.empty()) joined.push_back(u' ');
        joined.append(word.start, word.length);
    }
    return String(joined.data(), static_cast<i32>(joined.size()));
}

// Whole texts behind cut keys.

bool Index_String::WholeTextEquals(RecID recID, const I_Value& value) {
    if (!mTextSource->ReadText(recID, *mRecord) || mRecord->get_IsNull()) return false;
    if (!mByWords) return value.Compare(*mRecord, kCompareCollated) == 0;
    std::u16string wanted;
    const std::u16string_view target = TextOf(value, wanted);
    const std::u16string_view text(mRecord->get_Text(), mRecord->get_Length());
    std::unique_ptr<WordArray> words = Split(text.data(), text.data() + text.size());
    if (!words) return false;
    for (u32 i = 0; i < words->get_Count(); ++i) {
        const WordArray::Word& word = (*words)[i];
        if (IsTaken(word) && pku_strcoll_uu(word.start, static_cast<i32>(word.length), target.data(),
                                            static_cast<i32>(target.size()), mPrototype->get_Collator()) == 0)
            return true;
    }
    return false;
}

bool Index_String::AllowsEqualKey(const u8* listStart, u32 count, u8 imageBytes) {
    if (!StringKeyMaker::MayBeCut(imageBytes) || mTextSource == nullptr || mWhole == nullptr) return false;
    for (u32 k = 0; k < count; ++k)
        if (WholeTextEquals(LoadU32(listStart + 4 * k), *mWhole)) return false;
    return true;
}

bool Index_String::SortByWholeText(std::vector<RecID>& recIDs) {
    if (mTextSource == nullptr) return false;
    std::vector<std::pair<std::u16string, RecID>> texts;
    texts.reserve(recIDs.size());
    for (RecID r : recIDs) {
        const bool held = mTextSource->ReadText(r, *mRecord) && !mRecord->get_IsNull();
        texts.emplace_back(held ? std::u16string(mRecord->get_Text(), mRecord->get_Length()) : std::u16string(), r);
    }
    const I_Collator* collator = mPrototype->get_Collator();
    std::stable_sort(texts.begin(), texts.end(), [collator](const auto& a, const auto& b) {
        return pku_strcoll_uu(a.first.data(), static_cast<i32>(a.first.size()), b.first.data(),
                              static_cast<i32>(b.first.size()), collator) < 0;
    });
    for (size_t i = 0; i < texts.size(); ++i) recIDs[i] = texts[i].second;
    return true;
}

void Index_String::FilterWholeText(const I_Value& value, const std::vector<RecID>& candidates, Set& set,
                                   u32& remaining) {
    for (RecID r : candidates) {
        if (remaining == 0) return;
        if (WholeTextEquals(r, value)) {
            set.Append(r);
            --remaining;
        }
    }
}

// Pattern searches: every distinct key is tested once; a key that may stand for longer
// texts is decided on the whole texts of its records.

bool Index_String::Matches(std::u16string_view text, std::u16string_view pattern, EMatch match) const {
    const I_Collator* collator = mPrototype->get_Collator();
    const i32 lt = static_cast<i32>(text.size());
    const i32 lp = static_cast<i32>(pattern.size());
    switch (match) {
        case EMatch::kStartsWith:
            return ku_strStartsWith(text.data(), lt, pattern.data(), lp, collator);
        case EMatch::kEndsWith:
            return ku_strEndsWith(text.data(), lt, pattern.data(), lp, collator);
        case EMatch::kContains:
            return lp == 0 || ku_strContains(text.data(), lt, pattern.data(), lp, collator) != nullptr;
    }
    return false;
}

bool Index_String::RecordMatches(RecID recID, std::u16string_view pattern, EMatch match) {
    if (!mTextSource->ReadText(recID, *mRecord) || mRecord->get_IsNull()) return false;
    const std::u16string_view text(mRecord->get_Text(), mRecord->get_Length());
    if (!mByWords) return Matches(text, pattern, match);
    std::unique_ptr<WordArray> words = Split(text.data(), text.data() + text.size());
    if (!words) return Matches(text, pattern, match);
    for (u32 i = 0; i < words->get_Count(); ++i) {
        const WordArray::Word& word = (*words)[i];
        if (IsTaken(word) && Matches({word.start, word.length}, pattern, match)) return true;
    }
    return false;
}

smart_ptr<BitSet> Index_String::FindByMatch(const I_Value& value, u32 size, EMatch match) {
    if (get_LeafPageCount() == 0) return nullptr;
    std::u16string patternBuffer;
    const std::u16string_view pattern = TextOf(value, patternBuffer);
    smart_ptr<Index_String_Iterator> it = new Index_String_Iterator(*this);
    smart_ptr<I_Value> key = get_Key().Clone(true);
    smart_ptr<BitSet> set = new BitSet(size);
    std::u16string keyBuffer;
    RecID r = it->First();
    while (r != 0) {
        if (mTextSource != nullptr && StringKeyMaker::MayBeCut(it->get_KeyImageBytes())) {
            bool ended = false;
            do {
                if (RecordMatches(r, pattern, match)) set->Append(r);
                r = it->NextRecID(&ended);
            } while (!ended && r != 0);
            continue;
        }
        it->GetValue(*key);
        if (Matches(TextOf(*key, keyBuffer), pattern, match)) {
            bool ended = false;
            do {
                set->Append(r);
                r = it->NextRecID(&ended);
            } while (!ended && r != 0);
        } else {
            r = it->NextKey();
        }
    }
    return set->get_IsEmpty() ? nullptr : set;
}

void Index_String::NoteBorderRecords(const ArraySet& records) {
    for (u32 i = 1; i <= records.get_Count(); ++i) mBorder.push_back(records.get_Item(i));
}

bool Index_String::WholeTextInRange(RecID recID, const Range& range) {
    if (!mTextSource->ReadText(recID, *mRecord) || mRecord->get_IsNull()) return false;
    if (const I_Value* left = range.get_LeftValue().get()) {
        const int c = mRecord->Compare(*left, kCompareCollated);
        if (c < 0 || (c == 0 && !range.get_IsLeftInclusive())) return false;
    }
    if (const I_Value* right = range.get_RightValue().get()) {
        const int c = mRecord->Compare(*right, kCompareCollated);
        if (c > 0 || (c == 0 && !range.get_IsRightInclusive())) return false;
    }
    return true;
}

void Index_String::DropBorderRecords(const Range& range, Set& set) {
    std::vector<RecID> border;
    border.swap(mBorder);
    std::sort(border.begin(), border.end());
    border.erase(std::unique(border.begin(), border.end()), border.end());
    for (RecID r : border)
        if (set.Include(r) && !WholeTextInRange(r, range)) set.Remove(r);
}

smart_ptr<ArraySet> Index_String::FindRangeAsArraySet(const Range& range, u32 limit) {
    if (mByWords && limit == kNoLimit) limit = kNoLimit - 1;
    mBorder.clear();
    smart_ptr<ArraySet> set = Index_Imp::FindRangeAsArraySet(range, limit);
    if (set) DropBorderRecords(range, *set);
    mBorder.clear();
    return set && !set->get_IsEmpty() ? set : nullptr;
}

smart_ptr<BitSet> Index_String::FindRange(const Range& range, u32 size) {
    mBorder.clear();
    smart_ptr<BitSet> set = Index_Imp::FindRange(range, size);
    if (set) DropBorderRecords(range, *set);
    mBorder.clear();
    return set && !set->get_IsEmpty() ? set : nullptr;
}

smart_ptr<BitSet> Index_String::FindRanges(const RangeList& ranges, u32 size) {
    return FindValuesAndRanges(nullptr, &ranges, size);
}

smart_ptr<BitSet> Index_String::FindValuesAndRanges(const ValueList* values, const RangeList* ranges, u32 size) {
    if (get_LeafPageCount() == 0) return nullptr;
    smart_ptr<BitSet> set = new BitSet(size);
    u32 remaining = kNoLimit;
    if (values != nullptr)
        for (u32 i = 1; i <= values->get_Count(); ++i)
            if (values->get_Item(i)) mWorkPage->FindRecIDs(*values->get_Item(i), *set, remaining);
    if (ranges != nullptr)
        for (u32 j = 1; j <= ranges->get_Count(); ++j)
            if (ranges->get_Item(j))
                if (smart_ptr<BitSet> part = FindRange(*ranges->get_Item(j), size)) set->Union(*part);
    return set->get_IsEmpty() ? nullptr : set;
}

smart_ptr<BitSet> Index_String::FindStartsWith(const I_Value& value, u32 size) {
    return FindByMatch(value, size, EMatch::kStartsWith);
}

smart_ptr<BitSet> Index_String::FindEndsWith(const I_Value& value, u32 size) {
    return FindByMatch(value, size, EMatch::kEndsWith);
}

smart_ptr<BitSet> Index_String::FindContains(const I_Value& value, u32 size) {
    return FindByMatch(value, size, EMatch::kContains);
}

smart_ptr<BitSet> Index_String::FindRegEx(I_ValueTest& test, u32 size) {
    if (mTextSource == nullptr) return Index_NotUnique::FindRegEx(test, size);
    if (get_LeafPageCount() == 0) return nullptr;
    smart_ptr<Index_String_Iterator> it = new Index_String_Iterator(*this);
    smart_ptr<BitSet> set = new BitSet(size);
    // The records of one key mostly share one spelling: a text like the last one tested
    // takes its answer.
    std::u16string last;
    bool lastMatched = false;
    bool tested = false;
    for (RecID r = it->First(); r != 0; r = it->NextRecID(nullptr)) {
        if (!mTextSource->ReadText(r, *mRecord) || mRecord->get_IsNull()) continue;
        const std::u16string_view text(mRecord->get_Text(), mRecord->get_Length());
        if (!tested || text != last) {
            lastMatched = test.Test(*mRecord);
            last.assign(text);
            tested = true;
        }
        if (lastMatched) set->Append(r);
    }
    return set->get_IsEmpty() ? nullptr : set;
}

smart_ptr<I_Index> CreateStringIndex(u32 kind, const I_Value& keyValue, std::unique_ptr<IndexPageStore> store,
                                     const String& name, I_IndexStyle* style, I_Converter* converter) {
    if (kind != 4 && kind != 5) return nullptr;
    if (dynamic_cast<const Value_string*>(&keyValue) == nullptr) return nullptr;
    return new Index_String(keyValue, std::move(store), name, style, kind == 5, converter);
}

smart_ptr<I_Index> CreateStringIndex(u32 kind, const I_Value& keyValue, I_File* file, const String& name,
                                     I_IndexStyle* style, I_Converter* converter) {
    if (file == nullptr) return nullptr;
    // The inventory page and the catalog page stay when the file is cut.
    constexpr u32 kReservedPages = 2;
    return CreateStringIndex(kind, keyValue, std::make_unique<PageFileIndexStore>(file, kReservedPages), name, style,
                             converter);
}

const Index_String::PageShape* Index_String::FindPageShape(u32 physical, u64 stamp) const {
    if (stamp == 0 || physical == 0 || physical > mPageShapes.size()) return nullptr;
    const PageShape& shape = mPageShapes[physical - 1];
    return shape.stamp == stamp ? &shape : nullptr;
}

void Index_String::RememberPageShape(u32 physical, const PageShape& shape) {
    if (shape.stamp == 0 || physical == 0) return;
    if (mPageShapes.size() < physical) mPageShapes.resize(std::max<size_t>(physical, size_t{get_DataPageCount()} * 2));
    mPageShapes[physical - 1] = shape;
}

}  // namespace kor
