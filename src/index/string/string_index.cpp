/*
 * Indexes texts, or the words taken from them, and searches them by value, range and pattern.
 * Insertions and removals go key by key through the base index. The key is noted beforehand, so
 * that PrepareSearch can pick its leaf page by a binary search over sort-key fences; where the
 * fences give no answer, the base search runs. Keys may be cut, and a text source, when set,
 * supplies the whole texts that settle equality, order and matches. The work page, the scratch
 * values and the noted keys are members shared by these steps, so their order matters.
 */
#include "index/string/string_index.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/pages/index_page_file.h"
#include "index/string/string_iterator.h"
#include "index/string/string_page.h"
#include "index/styles/index_style.h"
#include "kor/text.h"
#include "kshared/base/utf8.h"
#include "kshared/text/unicode_routines.h"
#include "text/break_iterator_icu.h"
#include "text/collator_icu.h"

namespace kor {

namespace {

// A Text field's value takes at most this many characters into an index search.
constexpr u32 kTextKeyChars = IndexPageStore::kPageSize / 2;
// Room for the UTF-16 text of any key: an image holds at most 255 bytes, and no storage
// encoding gives more units than it has bytes.
constexpr u32 kKeyUnitsRoom = 256;
// Room of the search key's sort key before it must grow.
constexpr u32 kSortKeyRoom = 1024;

// Clears a noted value when the change or search that needed it ends.
template <class T>
struct ClearOnExit {
    // Held by reference, so the destructor resets the member itself, also when an exception leaves
    // the scope.
    T& noted;
    ~ClearOnExit() { noted = T{}; }
};

}  // namespace

// The store is wrapped before the base receives it, and `mFenced` merely points at that wrapper.
// The key value must be a string value, or the constructor throws; later code reads `mPrototype`
// without testing it.
Index_String::Index_String(const I_Value& keyValue, std::unique_ptr<IndexPageStore> store, const String& name,
                           I_IndexStyle* style, bool unique, I_Converter* converter)
    : Index_NotUnique(keyValue, std::make_unique<FencedPageStore>(std::move(store)), name, converter),
      mPrototype(dynamic_cast<const Value_string*>(&get_Key())),
      mConverter(converter),
      mUnique(unique),
      mFenced(static_cast<FencedPageStore*>(&get_Store())),
      mSortKey(kSortKeyRoom) {
    mChosen.firstImage.reserve(kMaxKeyImageBytes + 1);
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
    // Scratch values used again and again: `mWord` carries one word to the key maker, `mRecord`
    // receives the text read for a record. A text needed after the next read must be copied.
    mWord = CreateValue_Text(0, mPrototype->get_Localizable());
    mRecord = CreateValue_Text(0, mPrototype->get_Localizable());
    ReadOptions(style);
    if (get_IsSwapped()) put_Swapper(std::make_unique<Index_String_Page_ByteSwapper>());
}

Index_String::~Index_String() = default;

// Without a style, a property container or word splitting the method ends early and `mBreaker`
// stays null, so Split gives no words.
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
        // Split gets pointers into this text, which therefore lives in a member beside the words
        // made from it. The breaker has to exist by now.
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

// A negative ignore length was read as 0. With a length of 2, "of" is left out, while "the" goes
// on to the list of ignored words.
bool Index_String::IsTaken(const WordArray::Word& word) const {
    if (word.length <= mIgnoreLength) return false;
    return !mIgnoreWords || !mIgnoreWords->Holds(word.start, word.length);
}

template <class Step>
void Index_String::ForEachTakenWord(const WordArray& words, Step step) const {
    // Spellings of one word that the collator holds equal but that differ in length (composed
    // and decomposed accents, or what a weaker strength ignores) stand apart in the array; they
    // are one key, which the record enters and leaves once.
    const I_Collator* collator = mPrototype->get_Collator();
    // Comparing with the last taken word is enough as long as words equal under the collator stand
    // next to each other. Ignored words do not move it.
    const WordArray::Word* last = nullptr;
    for (u32 i = 0; i < words.get_Count(); ++i) {
        const WordArray::Word& word = words[i];
        if (!IsTaken(word)) continue;
        if (last != nullptr && pku_strcoll_uu(last->start, static_cast<i32>(last->length), word.start,
                                              static_cast<i32>(word.length), collator) == 0)
            continue;
        step(word);
        last = &word;
    }
}

// The view points into `value` when that holds UTF-16 text and into `buffer` otherwise, so it
// lasts only while both stay unchanged.
std::u16string_view Index_String::TextOf(const I_Value& value, std::u16string& buffer) {
    const auto* text = dynamic_cast<const Value_string*>(&value);
    if (text != nullptr && !text->get_IsSingleByte()) return {text->get_Text(), text->get_Length()};
    buffer.assign(value.get_StringLength() + 1, u'\0');
    const UChar* end = value.get_String(buffer.data(), static_cast<i32>(buffer.size()));
    return {buffer.data(), static_cast<size_t>(end - buffer.data())};
}

// Calls `step` with each key of a value, after pointing `mWhole` at the uncut text behind it. A
// text in which Split finds no words is one key as a whole; a text whose words are all ignored
// gives no key.
template <class Step>
void Index_String::ForEachKey(const I_Value& value, Step step) {
    if (mByWords && !value.get_IsNull()) {
        std::u16string buffer;
        const std::u16string_view text = TextOf(value, buffer);
        if (std::unique_ptr<WordArray> words = Split(text.data(), text.data() + text.size())) {
            ForEachTakenWord(*words, [&](const WordArray::Word& word) {
                mWord->put_String(word.start, word.start + word.length);
                mWhole = mWord.get();
                step(mKeys->KeyOf(*mWord));
            });
            return;
        }
    }
    mWhole = &value;
    step(mKeys->KeyOf(value));
}

// Null values are not indexed, which counts as success. Each key is noted before the base
// insertion so that PrepareSearch can recognise it; afterwards the fence and the shape of the page
// left in the work page are renewed. The guards clear the notes even when an insertion throws.
bool Index_String::InsertIntoPages(const I_Value* value, RecID recID) {
    if (value == nullptr || value->get_IsNull()) return true;
    ClearOnExit<const I_Value*> clear{mWhole};
    ClearOnExit<SearchKey> forget{mSearch};
    mInserting = recID;
    ClearOnExit<RecID> clearRecord{mInserting};
    ForEachKey(*value, [&](const I_Value& key) {
        NoteSearchKey(key, mKeys->get_LastKey());
        Index_Imp::InsertIntoPages(&key, recID);
        KeepWorkPageFence();
        static_cast<const Index_String_Page&>(get_WorkPage()).RememberShape();
    });
    return true;
}

// The keys come from the same walk as at insertion, so the value has to be the text that was
// inserted.
bool Index_String::RemoveFromPages(const I_Value* value, RecID recID) {
    if (value == nullptr || value->get_IsNull()) return true;
    ClearOnExit<const I_Value*> clear{mWhole};
    ClearOnExit<SearchKey> forget{mSearch};
    // Long words of one text may share their cut key, which holds the record once.
    std::vector<std::string> cutKeys;
    ForEachKey(*value, [&](const I_Value& key) {
        if (mByWords && mKeys->get_WasCut()) {
            u8 image[kMaxKeyImageBytes + 1];
            key.CopyToIndex(image, false);
            // The image's first byte is its length, so an image of 5 bytes is compared as 6. A
            // second word with the same bytes is skipped, because the first has already taken the
            // record off that key.
            std::string bytes(reinterpret_cast<const char*>(image), image[0] + 1u);
            if (std::find(cutKeys.begin(), cutKeys.end(), bytes) != cutKeys.end()) return;
            cutKeys.push_back(std::move(bytes));
        }
        NoteSearchKey(key, mKeys->get_LastKey());
        Index_Imp::RemoveFromPages(&key, recID);
        KeepWorkPageFence();
        static_cast<const Index_String_Page&>(get_WorkPage()).RememberShape();
    });
    return true;
}

// Gives the taken words parted by spaces, in the order of the word array; empty when the index
// does not split words or the text has none.
String Index_String::get_Options(const String& text) {
    if (!mByWords) return String();
    std::unique_ptr<WordArray> words = Split(text.begin(), text.end());
    if (!words) return String();
    std::u16string joined;
    joined.reserve(14 * words->get_Count());
    ForEachTakenWord(*words, [&](const WordArray::Word& word) {
        if (!joined.empty()) joined.push_back(u' ');
        joined.append(word.start, word.length);
    });
    return String(joined.data(), static_cast<i32>(joined.size()));
}

// Whole texts behind cut keys.

bool Index_String::WholeTextEquals(RecID recID, const I_Value& value) {
    // The text source must be set, as it is read without a test. A record whose text is missing or
    // null equals nothing.
    if (!mTextSource->ReadText(recID, *mRecord) || mRecord->get_IsNull()) return false;
    if (!mByWords) return value.Compare(*mRecord, kCompareCollated) == 0;
    std::u16string wanted;
    const std::u16string_view target = TextOf(value, wanted);
    const std::u16string_view text(mRecord->get_Text(), mRecord->get_Length());
    // By words, the value is a single word, and one equal taken word of the record is enough.
    // Splitting again applies the same ignore rules that chose the keys.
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

// Tells whether a key equal to one in the index may still go in, because both may be cut from
// different texts. Without a text source or a noted whole text the answer is no. `listStart` holds
// RecIDs of 4 bytes each: the third is read at byte 8.
bool Index_String::AllowsEqualKey(const u8* listStart, u32 count, u8 imageBytes) {
    if (!StringKeyMaker::MayBeCut(imageBytes) || mTextSource == nullptr || mWhole == nullptr) return false;
    for (u32 k = 0; k < count; ++k) {
        const RecID r = LoadU32(listStart + 4 * k);
        // The record being inserted holds the key already when another of its long words
        // gave the same cut key.
        if (mByWords && r == mInserting) continue;
        if (WholeTextEquals(r, *mWhole)) return false;
    }
    return true;
}

// Reorders the records by their whole texts; without a text source it returns false and leaves the
// list alone. A record without a readable text sorts as an empty one. The sort is stable, so
// records with equal texts keep the order they came in.
bool Index_String::SortByWholeText(std::vector<RecID>& recIDs, std::vector<bool>* textStarts) {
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
    if (textStarts != nullptr) {
        // True marks the first record of each distinct text: sorted texts a, a, b give true,
        // false, true.
        textStarts->assign(texts.size(), true);
        for (size_t i = 1; i < texts.size(); ++i) {
            const std::u16string& before = texts[i - 1].first;
            const std::u16string& text = texts[i].first;
            (*textStarts)[i] = pku_strcoll_uu(before.data(), static_cast<i32>(before.size()), text.data(),
                                              static_cast<i32>(text.size()), collator) != 0;
        }
    }
    return true;
}

// Appends the candidates whose whole text equals the value and counts `remaining` down. With 3
// left and 5 matching candidates, the first 3 are taken and the rest go unread.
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
            // An empty pattern is contained in every text, so it is answered before the search
            // routine is asked.
            return lp == 0 || ku_strContains(text.data(), lt, pattern.data(), lp, collator) != nullptr;
    }
    return false;
}

// Decides on the record's stored text instead of its key. By words, one matching taken word is
// enough; where Split finds no words the whole text is tested, just as ForEachKey made it one key.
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

// Walks the keys in index order and collects the records of those that match. `keyTest` decides
// once for all records of a key. When a text source is set, a key that may be cut goes to
// `recordTest` instead, record by record. The result is null rather than an empty set.
template <class KeyTest, class RecordTest>
smart_ptr<BitSet> Index_String::WalkKeys(u32 size, KeyTest&& keyTest, RecordTest&& recordTest) {
    smart_ptr<Index_String_Iterator> it = new Index_String_Iterator(*this);
    smart_ptr<I_Value> key = get_Key().Clone(true);
    smart_ptr<BitSet> set = new BitSet(size);
    RecID r = it->First();
    while (r != 0) {
        if (mTextSource != nullptr && StringKeyMaker::MayBeCut(it->get_KeyImageBytes())) {
            bool ended = false;
            do {
                if (recordTest(r)) set->Append(r);
                // When the key ends, `r` is already the first record of the next key, or 0 after
                // the last one, so the outer loop goes on from it.
                r = it->NextRecID(&ended);
            } while (!ended && r != 0);
            continue;
        }
        it->GetValue(*key);
        if (keyTest(*key)) {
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

// Tests the whole text of each record in the index, read through the text source, which must be
// set. Repeated texts are recognised by their exact units, not by the collator, since a test may
// tell apart spellings that the collator holds equal.
template <class TextTest>
smart_ptr<BitSet> Index_String::TestEachText(u32 size, TextTest&& textTest) {
    smart_ptr<Index_String_Iterator> it = new Index_String_Iterator(*this);
    smart_ptr<BitSet> set = new BitSet(size);
    // The records of one key mostly share one spelling: a text like the last one tested
    // takes its answer.
    std::u16string last;
    bool lastMatched = false;
    // Without this flag an empty first text would equal the empty `last` and take its false answer
    // untested.
    bool tested = false;
    for (RecID r = it->First(); r != 0; r = it->NextRecID(nullptr)) {
        if (!mTextSource->ReadText(r, *mRecord) || mRecord->get_IsNull()) continue;
        const std::u16string_view text(mRecord->get_Text(), mRecord->get_Length());
        if (!tested || text != last) {
            lastMatched = textTest(*mRecord, text);
            last.assign(text);
            tested = true;
        }
        if (lastMatched) set->Append(r);
    }
    return set->get_IsEmpty() ? nullptr : set;
}

// With a text source and no word splitting, whole texts are tested and cut keys need no special
// case. Otherwise the keys are walked, and only those that may be cut lead back to the records.
smart_ptr<BitSet> Index_String::FindByMatch(const I_Value& value, u32 size, EMatch match) {
    if (get_LeafPageCount() == 0) return nullptr;
    std::u16string patternBuffer;
    const std::u16string_view pattern = TextOf(value, patternBuffer);
    if (mTextSource != nullptr && !mByWords)
        return TestEachText(size, [&](I_Value&, std::u16string_view text) { return Matches(text, pattern, match); });
    std::u16string keyBuffer;
    return WalkKeys(
        size, [&](I_Value& key) { return Matches(TextOf(key, keyBuffer), pattern, match); },
        [&](RecID r) { return RecordMatches(r, pattern, match); });
}

// Gathers records to be judged again on their whole texts. The range searches clear `mBorder`, run
// the base search and then hand what was gathered to DropBorderRecords.
void Index_String::NoteBorderRecords(const ArraySet& records) {
    for (u32 i = 1; i <= records.get_Count(); ++i) mBorder.push_back(records.get_Item(i));
}

// A null end leaves its side of the range open, and a text equal to an end passes only when that
// end is inclusive: with an exclusive left end "b", "b" fails and "ba" passes. A missing or null
// text is outside.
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

// The swap empties `mBorder` before any text is read. Sorting and removing duplicates then means
// that a record noted more than once has its text read at most once.
void Index_String::DropBorderRecords(const Range& range, Set& set) {
    std::vector<RecID> border;
    border.swap(mBorder);
    std::sort(border.begin(), border.end());
    border.erase(std::unique(border.begin(), border.end()), border.end());
    for (RecID r : border)
        if (set.Include(r) && !WholeTextInRange(r, range)) set.Remove(r);
}

// The base search works on keys, which may be cut, so the records noted at the borders are checked
// on their whole texts afterwards. Clearing `mBorder` before and after keeps the notes of
// different searches apart.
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

// Joins the records of all values and ranges in one set; null lists and null items are passed
// over, and items count from 1. Ranges go through FindRange, so each has its own border records
// checked before the union.
smart_ptr<BitSet> Index_String::FindValuesAndRanges(const ValueList* values, const RangeList* ranges, u32 size) {
    const WorkPageUse use(*this);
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

// The test gets whole texts when a text source is set and the index does not split words;
// otherwise the base class answers.
smart_ptr<BitSet> Index_String::FindLike(I_ValueTest& test, u32 size) {
    if (mTextSource == nullptr || mByWords) return Index_NotUnique::FindLike(test, size);
    if (get_LeafPageCount() == 0) return nullptr;
    return TestEachText(size, [&](I_Value& text, std::u16string_view) { return test.Test(text); });
}

// Unlike FindLike, this uses whole texts even when the index splits words, so an expression can
// reach across several words of a text.
smart_ptr<BitSet> Index_String::FindRegEx(I_ValueTest& test, u32 size) {
    if (mTextSource == nullptr) return Index_NotUnique::FindRegEx(test, size);
    if (get_LeafPageCount() == 0) return nullptr;
    return TestEachText(size, [&](I_Value& text, std::u16string_view) { return test.Test(text); });
}

// Takes kinds 4 and 5, where 5 makes the index unique, and gives null for another kind or for a
// key value that is not a string. The store is taken over in either case and is destroyed when
// null is returned.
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

// Fences.

const Collator_ICU* Index_String::FenceCollator() {
    // Has to run before fences are used: sort keys from different collators, or from two
    // generations of one, cannot be compared, so a change forgets all fences. Null means that the
    // collator is no Collator_ICU and searches go without fences.
    const I_Collator* collator = mPrototype->get_Collator();
    if (collator != mFenceCollatorSeen) {
        // Another collator, or the first look: nothing taken before holds.
        mFenceCollatorSeen = collator;
        mFenceCollator = dynamic_cast<const Collator_ICU*>(collator);
        mFenceGeneration = mFenceCollator != nullptr ? mFenceCollator->get_Generation() : 0;
        mFenced->get_SortKeyFences().Reset(0);
    } else if (mFenceCollator != nullptr && mFenceCollator->get_Generation() != mFenceGeneration) {
        mFenceGeneration = mFenceCollator->get_Generation();
        mFenced->get_SortKeyFences().Reset(0);
    }
    return mFenceCollator;
}

// Decodes an image into `out`, which needs room for kKeyUnitsRoom units, and returns the number of
// units. The first byte is the length. Without a converter the rest is UTF-16, and an odd last
// byte is dropped: 7 bytes give 3 units.
u32 Index_String::ImageUnits(const u8* image, UChar* out) const {
    const u32 n = image[0];
    if (mConverter == nullptr) {
        std::memcpy(out, image + 1, n & ~1u);
        return n / 2;
    }
    // As the key values decode their images: through the storage converter of their settings.
    const I_Localizable* settings = mPrototype->get_Localizable();
    I_Converter* converter = settings != nullptr ? settings->get_StorageConverter() : nullptr;
    const char* bytes = reinterpret_cast<const char*>(image + 1);
    if (converter == nullptr) return static_cast<u32>(std::max(Utf8ToUtf16(bytes, static_cast<i32>(n), out), 0));
    TextStatus status = 0;
    const i32 units = converter->ToUnicode(out, static_cast<i32>(kKeyUnitsRoom), bytes, static_cast<i32>(n), status);
    return static_cast<u32>(std::clamp<i32>(units, 0, static_cast<i32>(kKeyUnitsRoom)));
}

// A single-byte key is first laid out as an image, length byte in front, so that ImageUnits
// decodes it just as it decodes the entries of a page. Equal bytes then give equal units, and the
// sort keys can be compared.
u32 Index_String::KeyUnits(const Value_string& key, UChar* out, u32 capacity) const {
    if (!key.get_IsSingleByte()) {
        const u32 n = std::min(key.get_Length(), capacity);
        std::memcpy(out, key.get_Text(), 2 * static_cast<size_t>(n));
        return n;
    }
    // A single-byte key holds an image's bytes at most.
    u8 image[kMaxKeyImageBytes + 1];
    const u32 n = std::min(key.get_ByteLength(), kMaxKeyImageBytes);
    image[0] = static_cast<u8>(n);
    std::memcpy(image + 1, key.begin(), n);
    return std::min(ImageUnits(image, out), capacity);
}

// Leaves the sort key in `mSortKey` and returns its size, or 0 on failure. A size above the room
// is the size needed: 1500 against 1024 grows the buffer to 1500 and asks again. The buffer stays
// large, so only the returned size tells where the key ends.
u32 Index_String::SortKeyOf(const UChar* text, u32 length) {
    i32 size =
        mFenceCollator->SortKey(text, static_cast<i32>(length), mSortKey.data(), static_cast<i32>(mSortKey.size()));
    if (size > static_cast<i32>(mSortKey.size())) {
        mSortKey.resize(static_cast<size_t>(size));
        size = mFenceCollator->SortKey(text, static_cast<i32>(length), mSortKey.data(), size);
    }
    return size > 0 && size <= static_cast<i32>(mSortKey.size()) ? static_cast<u32>(size) : 0;
}

// Prepares the sort key, its size and its head for FencePosition. FenceCollator must have given a
// collator before; false leaves the search to the base class.
bool Index_String::MakeSearchSortKey(const Value_string& key) {
    // The pages' keys are never longer than an image; a longer one is left to the comparisons.
    if (key.get_ByteLength() > (key.get_IsSingleByte() ? kMaxKeyImageBytes : kMaxKeyImageBytes - 1)) return false;
    UChar units[kKeyUnitsRoom];
    const u32 n = KeyUnits(key, units, kKeyUnitsRoom);
    mSortKeySize = SortKeyOf(units, n);
    mSortKeyHead = SortKeyFences::HeadOf(mSortKey.data(), mSortKeySize);
    return mSortKeySize != 0;
}

// A page that moved fails the test of its physical place, and a page that changed fails the test
// of its stamp.
bool Index_String::IsCurrent(const SortKeyFence& fence, u32 page) const {
    return fence.stamp != 0 && fence.physical == mStore->get_PhysicalIndex(page) &&
           fence.stamp == mStore->get_PageStamp(fence.physical);
}

// The work page must be bound to the page of `place`. Place and fence are made unknown first and
// the stamp is set only once the contents are there, so an early return leaves nothing half known.
// An empty page gets a stamp but no known head.
void Index_String::TakeFence(SortKeyFences::Place& place, u64 stamp) {
    const Index_String_Page& page = static_cast<const Index_String_Page&>(*mWorkPage);
    SortKeyFence& fence = mFenced->get_SortKeyFences().FenceOf(place);
    place.known = false;
    fence = SortKeyFence{};
    fence.physical = page.get_PhysicalIndex();
    if (page.get_EntryCount() == 0) {
        fence.empty = true;
        fence.stamp = stamp;
        return;
    }
    UChar units[kKeyUnitsRoom];
    const u32 n = ImageUnits(page.get_Entry(0), units);
    // The search key's sort key is kept: the fence's is made in a buffer of its own.
    u8 own[kSortKeyRoom];
    const i32 size = mFenceCollator->SortKey(units, static_cast<i32>(n), own, static_cast<i32>(kSortKeyRoom));
    if (size <= 0) return;  // unknown
    // A sort key of 20 bytes is held whole. Of one with 40 bytes the first 25 are held and `whole`
    // is false, so a tie on them is not taken for equality.
    fence.size = static_cast<u8>(std::min<u32>(static_cast<u32>(size), SortKeyFence::kKeyBytes));
    fence.whole = static_cast<u32>(size) <= SortKeyFence::kKeyBytes;
    // A key longer than the room gives its first bytes all the same.
    if (size <= static_cast<i32>(kSortKeyRoom)) {
        std::memcpy(fence.key, own, fence.size);
    } else {
        std::vector<u8> whole(static_cast<size_t>(size));
        mFenceCollator->SortKey(units, static_cast<i32>(n), whole.data(), size);
        std::memcpy(fence.key, whole.data(), fence.size);
    }
    fence.stamp = stamp;
    place.head = SortKeyFences::HeadOf(fence.key, fence.size);
    place.known = true;
}

// Tells where the search key lies relative to the first key of `page`. Unchecked, a known fence is
// used even if its page has changed since; checked, a stale one is taken again. This may bind
// another page in the work page, so callers must load the page they need afterwards.
Index_String::EFence Index_String::FencePosition(u32 page, bool checked) {
    SortKeyFences& fences = mFenced->get_SortKeyFences();
    SortKeyFences::Place& place = fences.PlaceOf(page);
    // Most pages on the way are told apart by the heads of their keys alone.
    if (!checked && place.known && place.head != mSortKeyHead)
        return mSortKeyHead < place.head ? kFenceBelow : kFenceAbove;
    SortKeyFence& fence = fences.FenceOf(place);
    if (fence.stamp == 0 || (checked && !IsCurrent(fence, page))) {
        if (!mWorkPage->LoadByLogicalIndex(page)) return kFenceUnknown;
        const u64 stamp = mStore->get_PageStamp(mWorkPage->get_PhysicalIndex());
        if (stamp == 0) return kFenceUnknown;
        TakeFence(place, stamp);
        // `fence` refers to the slot that TakeFence has just filled; a stamp of 0 here means that
        // no sort key could be made.
        if (fence.stamp == 0) return kFenceUnknown;
    }
    if (fence.empty) return kFenceUnknown;
    const u32 common = std::min<u32>(mSortKeySize, fence.size);
    const u8* key = mSortKey.data();
    u32 from = 0;
    // Most keys differ within their first eight bytes: compared as one number, in byte order.
    if (common >= 8) {
        u64 mine, theirs;
        std::memcpy(&mine, key, 8);
        std::memcpy(&theirs, fence.key, 8);
        if (mine != theirs) return __builtin_bswap64(mine) < __builtin_bswap64(theirs) ? kFenceBelow : kFenceAbove;
        from = 8;
    }
    // With 8 or more common bytes the first 8 are already known to be equal; with exactly 8,
    // nothing is left and the result is 0.
    const int c = std::memcmp(key + from, fence.key + from, common - from);
    if (c != 0) return c < 0 ? kFenceBelow : kFenceAbove;
    // Every sort key ends in its only zero byte, so a whole fence that agrees this far is the
    // same key.
    if (fence.whole) {
        if (mSortKeySize == fence.size) return kFenceEqual;
        return mSortKeySize < fence.size ? kFenceBelow : kFenceAbove;
    }
    // A tie on the prefix: the page's first key decides.
    if (!mWorkPage->LoadByLogicalIndex(page)) return kFenceUnknown;
    const auto& bound = static_cast<const Index_String_Page&>(*mWorkPage);
    if (bound.get_EntryCount() == 0) return kFenceUnknown;
    // Needs `mSearch.key`, which PrepareSearch puts back while the fences are searched.
    const int order = mSearch.key->CompareToIndexValue(bound.get_Entry(0), 0, get_IsSwapped());
    return order < 0 ? kFenceBelow : (order > 0 ? kFenceAbove : kFenceEqual);
}

u32 Index_String::FindFencedPage(u32 low, u32 high, bool checked) {
    // The last page whose first key is not above the search key; the first page when every
    // first key is above it. Pages are ordered, so that is where the key is or would be.
    u32 lo = low, hi = high;
    while (lo < hi) {
        // Rounding up keeps `mid` above `lo`, so each turn shrinks the range; rounded down, 4 and
        // 5 would give 4 forever. Take pages 3 to 6 and a key between the first keys of 4 and 5:
        // `mid` is 5, the key is below it and `hi` becomes 4; then `mid` is 4 and `lo` becomes 4.
        const u32 mid = lo + (hi - lo + 1) / 2;
        const EFence c = FencePosition(mid, checked);
        if (c == kFenceUnknown) return 0;
        if (c == kFenceBelow)
            hi = mid - 1;
        else
            lo = mid;
    }
    return lo;
}

// Narrows the range in `state` to one page and leaves that page loaded. On false this method has
// not touched `state`, but the work page may hold another page than before.
bool Index_String::ChoosePageByFences(IndexSearchState& state, u32 current) {
    const u32 low = state.lowPage, high = state.highPage;
    SortKeyFences& fences = mFenced->get_SortKeyFences();
    fences.Follow(get_DataPageCount());
    u32 page = 0;
    EFence here = kFenceUnknown;
    // The fences on the way are trusted first; the answer is then proven by the current fences
    // of the page and of the one after it. When they contradict it, a fence on the way was
    // stale: every fence is checked in the second pass.
    for (int pass = 0; pass < 2 && page == 0; ++pass) {
        const bool checked = pass == 1;
        page = FindFencedPage(low, high, checked);
        if (page == 0) return false;
        here = FencePosition(page, true);
        if (here == kFenceUnknown) return false;
        // The page is right when the key is not below its first key but is below the first key of
        // the next page. The lowest page needs no first test, the highest no second.
        bool proven = page == low || here != kFenceBelow;
        if (proven && page < high) {
            const EFence next = FencePosition(page + 1, true);
            if (next == kFenceUnknown) return false;
            proven = next == kFenceBelow;
        }
        if (!proven) page = 0;
    }
    // The checks may have bound another page, so the chosen one is loaded again.
    if (page == 0 || !mWorkPage->LoadByLogicalIndex(page)) return false;
    // A key after the last one of the page that was loaded goes on the next page, as the
    // search that starts from the loaded page leaves it.
    if (page == current && page < high) {
        const auto& loaded = static_cast<const Index_String_Page&>(*mWorkPage);
        const u32 n = loaded.get_EntryCount();
        if (n != 0 && state.key->CompareToIndexValue(loaded.get_Entry(n - 1), 0, get_IsSwapped()) > 0) {
            ++page;
            here = kFenceBelow;
            if (!mWorkPage->LoadByLogicalIndex(page)) return false;
        }
    }
    // A key on a big chain is placed by its RecID: the not-unique search knows how.
    if (IsBig(page)) return false;
    // This fence is current: `page` was checked above, and if the step before moved on by one,
    // that next page had been checked too.
    const SortKeyFence& fence = fences[page];
    const auto& bound = static_cast<const Index_String_Page&>(*mWorkPage);
    mChosen.logical = page;
    mChosen.physical = fence.physical;
    mChosen.stamp = fence.stamp;
    // An entry starts with its length byte, hence the 1 more. The copy lets KeepWorkPageFence see
    // after the change whether the page still begins with the same key.
    const u8* first = bound.get_Entry(0);
    mChosen.firstImage.assign(first, first + first[0] + 1);

    state.lowPage = state.highPage = page;
    state.lastTestedPage = page;
    state.position = here == kFenceBelow ? kPosBefore : kPosOnPage;
    // A page of one key may have to stay that key's alone.
    if (state.insert && bound.get_EntryCount() == 1) {
        state.lastTestedPage = 0;
        // The adjustment may send the key to another page. The noted choice then no longer fits
        // and is dropped, so KeepWorkPageFence takes a full fence.
        static_cast<Index_NotUnique_Page&>(*mWorkPage).AdjustInsertTarget(state);
        if (state.lowPage != page) mChosen.logical = 0;
    }
    return true;
}

// The flag set by PrepareSearch serves one search and is cleared as it is used; left set, it would
// make a later search skip its work.
void Index_String::SearchPages(IndexSearchState& state) {
    if (mPageChosen) {
        mPageChosen = false;
        return;
    }
    Index_NotUnique::SearchPages(state);
}

// The noted key is taken out of `mSearch` at once, so it serves one search only. It must be the
// very object that `state.key` points to; any other key, or a `compareParam` other than 0, goes to
// the base class.
bool Index_String::PrepareSearch(IndexSearchState& state) {
    mChosen.logical = 0;
    mPageChosen = false;
    const SearchKey noted = mSearch;
    mSearch = SearchKey{};
    if (state.compareParam == 0 && state.key != nullptr && state.key == noted.key && noted.text != nullptr &&
        FenceCollator() != nullptr) {
        if (state.lowPage == 0) state.lowPage = get_FirstLeafPage();
        state.highPage = get_DataPageCount();
        // A stamp of 0 says nothing about changes, so no fence could be proven current.
        if (state.highPage >= state.lowPage && mStore->get_PageStamp(mStore->get_PhysicalIndex(state.lowPage)) != 0) {
            // The search from the loaded page below starts from it: where the fences cannot
            // tell, it must find the page as it was.
            const u32 current = mWorkPage->get_IsBound() ? mWorkPage->get_LogicalIndex() : 0;
            // Put back for FencePosition, which compares with the key itself on a tie, and cleared
            // again right after.
            mSearch = noted;
            const bool chosen = MakeSearchSortKey(*noted.text) && ChoosePageByFences(state, current);
            mSearch = SearchKey{};
            // The chosen page is loaded: the page search that follows has nothing left to do.
            mPageChosen = chosen;
            if (chosen) return false;
            if (current == 0)
                mWorkPage->Unload();
            else if (!mWorkPage->get_IsBound() || mWorkPage->get_LogicalIndex() != current)
                mWorkPage->LoadByLogicalIndex(current);
        }
    }
    return Index_NotUnique::PrepareSearch(state);
}

// Renews the fence of the page just changed, so that the next search need not load the page for
// it. Nothing is done while no collator is set up for fences, or when the bound page is no leaf or
// has no stamp.
void Index_String::KeepWorkPageFence() {
    if (mFenceCollator == nullptr || !mWorkPage->get_IsBound() || FenceCollator() == nullptr) return;
    const u32 logical = mWorkPage->get_LogicalIndex();
    if (!IsLeafPage(logical)) return;
    const u32 physical = mWorkPage->get_PhysicalIndex();
    const u64 stamp = mStore->get_PageStamp(physical);
    if (stamp == 0) return;
    SortKeyFences& fences = mFenced->get_SortKeyFences();
    fences.Follow(get_DataPageCount());
    SortKeyFences::Place& place = fences.PlaceOf(logical);
    SortKeyFence& fence = fences.FenceOf(place);
    const auto& bound = static_cast<const Index_String_Page&>(*mWorkPage);
    // The chosen page, still in its place with its first key as it was: only the stamp moves.
    if (mChosen.logical == logical && mChosen.physical == physical && fence.physical == physical &&
        fence.stamp == mChosen.stamp && bound.get_EntryCount() != 0) {
        const u8* first = bound.get_Entry(0);
        // The same length and bytes give the same sort key, so there is no need to make it again.
        if (first[0] + 1u == mChosen.firstImage.size() &&
            std::memcmp(first, mChosen.firstImage.data(), mChosen.firstImage.size()) == 0) {
            fence.stamp = stamp;
            mChosen.logical = 0;
            return;
        }
    }
    mChosen.logical = 0;
    TakeFence(place, stamp);
}

// Shapes are kept by physical page, counted from 1, and hold only for the stamp they were taken
// at. The pointer goes into `mPageShapes`, which RememberPageShape may resize, so it must not be
// kept across that call.
const Index_String::PageShape* Index_String::FindPageShape(u32 physical, u64 stamp) const {
    if (stamp == 0 || physical == 0 || physical > mPageShapes.size()) return nullptr;
    const PageShape& shape = mPageShapes[physical - 1];
    return shape.stamp == stamp ? &shape : nullptr;
}

void Index_String::RememberPageShape(u32 physical, u64 stamp, const std::vector<u32>& offsets, u32 end) {
    if (stamp == 0 || physical == 0) return;
    // Room for twice the data pages keeps growth rare: physical page 101 with 100 data pages makes
    // room for 200 shapes.
    if (mPageShapes.size() < physical) mPageShapes.resize(std::max<size_t>(physical, size_t{get_DataPageCount()} * 2));
    PageShape& shape = mPageShapes[physical - 1];
    shape.stamp = stamp;
    shape.lastOffset = offsets.empty() ? 0 : offsets.back();
    shape.end = end;
    // Every offset lies within the page.
    shape.offsets.assign(offsets.begin(), offsets.end());
}

}  // namespace kor
