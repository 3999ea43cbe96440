#pragma once

#include <memory>
#include <vector>

#include "index/index.h"
#include "index/index_kinds.h"
#include "index/string/sort_key_fences.h"
#include "index/string/string_key.h"
#include "index/string/word_array.h"
#include "kshared/io/file.h"

namespace kor {

class Collator_ICU;
class I_IndexStyle;
class Index_String_Page;

// The index of String, VarChar and Text fields: sorted texts, each with the list of RecIDs
// that hold it, on string pages. By words, each distinct word of a value is a key of its
// own, leaving out short words and the words of an ignore list.
//
// A key holds the longest prefix of whole characters that fits a page entry. Where a key may
// stand for longer texts, equality and uniqueness are decided on the records' whole texts,
// read through the text source when the owner gave one.
//
// The pages are those of the not-unique index, with keys of many lengths. An insert, a remove
// or a value search chooses its page by the fences of the pages (a prefix of the collation sort
// key of each page's first key, 56 bytes a page beside the cache): the key's sort key is made
// once and compared with them byte by byte, so that only ties and the search within the chosen
// page call the collator. Each fence is trusted only while its page keeps the change stamp it
// was taken at; a search that finds its answer contradicted by a stale fence checks every fence
// on its way again, and one that cannot decide takes the page search of the not-unique index.
class Index_String : public Index_NotUnique {
public:
    // `keyValue` must be a string value; `style` (may be null) gives the options; `unique`
    // refuses a second record of an equal text.
    Index_String(const I_Value& keyValue, std::unique_ptr<IndexPageStore> store, const String& name,
                 I_IndexStyle* style, bool unique, I_Converter* converter);
    ~Index_String() override;

    bool get_IsUnique() const override { return mUnique; }
    bool get_IsByWords() const override { return mByWords; }
    u32 get_IgnoreLength() const { return mIgnoreLength; }

    smart_ptr<I_IndexIterator> CreateIterator() override;
    std::unique_ptr<Index_Page_imp> CreatePageObject() override;

    // By words a record stands under several keys, so the record count bounds no range.
    // Records of a border key that may stand for longer texts are kept only when their whole
    // text lies in the range.
    smart_ptr<ArraySet> FindRangeAsArraySet(const Range& range, u32 limit = kNoLimit) override;
    smart_ptr<BitSet> FindRange(const Range& range, u32 size) override;
    smart_ptr<BitSet> FindRanges(const RangeList& ranges, u32 size) override;
    smart_ptr<BitSet> FindValuesAndRanges(const ValueList* values, const RangeList* ranges, u32 size) override;
    smart_ptr<BitSet> FindStartsWith(const I_Value& value, u32 size) override;
    smart_ptr<BitSet> FindEndsWith(const I_Value& value, u32 size) override;
    smart_ptr<BitSet> FindContains(const I_Value& value, u32 size) override;
    // A LIKE pattern, a prefix, a suffix and a regular expression match a text unit by unit,
    // while the texts that the collation holds equal share one key and its spelling ("e" and
    // "e" with a combining accent, or a text with an ignorable character): each record's own
    // text, read through the text source, is tested, as a search without the index tests it.
    // Keys by words, or without a text source, are tested alone.
    smart_ptr<BitSet> FindLike(I_ValueTest& test, u32 size) override;
    smart_ptr<BitSet> FindRegEx(I_ValueTest& test, u32 size) override;
    // The words of `text` as this index takes them, ascending and joined by single spaces;
    // empty for an index of whole values.
    String get_Options(const String& text) override;

    // The whole texts of records whose key was cut; borrowed, may be null.
    void put_TextSource(I_IndexTextSource* source) { mTextSource = source; }
    I_IndexTextSource* get_TextSource() const { return mTextSource; }

    // Where the last entry of a page starts and where its entries end, as a walk over the page
    // found them at a change stamp of the page store. A page binds from it without walking its
    // entries again while the stamp is the same, so that a search that passes a page on its way
    // reads only the page's first and last keys.
    // The offsets of all its entries are kept with it, so that a search within the page finds
    // its entries without walking them.
    struct PageShape {
        u64 stamp = 0;
        u32 lastOffset = 0;
        u32 end = 0;
        std::vector<u16> offsets;
    };
    // The shape of physical page `physical` at `stamp`; null when none is known.
    const PageShape* FindPageShape(u32 physical, u64 stamp) const;
    // `offsets` holds where each entry starts, `end` where the entries end.
    void RememberPageShape(u32 physical, u64 stamp, const std::vector<u32>& offsets, u32 end);

    // The key of the page search that follows, as the pages hold it: its fence search may use
    // it once. `key` is the value the search state points to.
    void NoteSearchKey(const I_Value& key, const Value_string* text) {
        mSearch.key = &key;
        mSearch.text = text;
    }
    // Chooses the page by the fences where they can tell, and leaves it loaded for the page
    // search, which then has nothing to do; else the not-unique index searches.
    bool PrepareSearch(IndexSearchState& state) override;
    void SearchPages(IndexSearchState& state) override;

    // What the pages and iterators use.
    const Value_string& get_Prototype() const { return *mPrototype; }
    I_Converter* get_StorageConverter() const { return mConverter; }
    // Whether a record of the located, equal key keeps the key unique: true when the key may
    // stand for longer texts and no record of `recIDs` holds the whole text being inserted.
    bool AllowsEqualKey(const u8* listStart, u32 count, u8 imageBytes);
    // Puts the RecIDs of one key that may stand for longer texts in the order of their
    // whole texts (equal texts by RecID); false, and no change, without a text source.
    // `textStarts`, when given, receives for each place whether its text differs from the
    // one before, so that the distinct texts behind one key can be told apart.
    bool SortByWholeText(std::vector<RecID>& recIDs, std::vector<bool>* textStarts = nullptr);
    // The records of a border key of the range being resolved, whose whole texts decide.
    void NoteBorderRecords(const ArraySet& records);
    // Keeps in `set` only those of `candidates` whose whole text equals `value`.
    void FilterWholeText(const I_Value& value, const std::vector<RecID>& candidates, Set& set, u32& remaining);

protected:
    bool InsertIntoPages(const I_Value* value, RecID recID) override;
    bool RemoveFromPages(const I_Value* value, RecID recID) override;

private:
    // Fences.
    enum EFence : int { kFenceBelow = -1, kFenceEqual = 0, kFenceAbove = 1, kFenceUnknown = 2 };
    // The collator whose sort keys order the keys as the pages compare them; null when the
    // fences cannot stand for the pages (no ICU collator, no page stamps). Follows a change of
    // the collator or of its attributes by forgetting every fence.
    const Collator_ICU* FenceCollator();
    // The sort key of the noted search key into mSortKey; false when it cannot be had.
    bool MakeSearchSortKey(const Value_string& key);
    // The sort key of UTF-16 text into mSortKey; its length, or 0.
    u32 SortKeyOf(const UChar* text, u32 length);
    // The UTF-16 text of a key image or a key value as the comparisons see it, into `out`.
    u32 ImageUnits(const u8* image, UChar* out) const;
    u32 KeyUnits(const Value_string& key, UChar* out, u32 capacity) const;
    // Chooses the leaf page in [state.lowPage, state.highPage] by the fences and leaves the work
    // page on it, the page the not-unique search would choose from logical page `current`
    // (0: none loaded); false when the fences cannot tell.
    bool ChoosePageByFences(IndexSearchState& state, u32 current);
    // The page among [low, high] that the fences choose; 0 when they cannot tell.
    u32 FindFencedPage(u32 low, u32 high, bool checked);
    // The search key against the first key of logical page `page`. `checked`: the fence is
    // first taken again if its page changed since.
    EFence FencePosition(u32 page, bool checked);
    // Takes the fence of the page the work page holds from its first key.
    void TakeFence(SortKeyFences::Place& place, u64 stamp);
    bool IsCurrent(const SortKeyFence& fence, u32 page) const;
    // After a change of the pages: the fence of the page the work page holds follows it.
    void KeepWorkPageFence();

    void ReadOptions(I_IndexStyle* style);
    // The words of a text, sorted and without duplicates; null without any.
    std::unique_ptr<WordArray> Split(const UChar* begin, const UChar* end) const;
    bool IsTaken(const WordArray::Word& word) const;
    // Runs `step` on each taken word of `words` that the collator tells from the one before.
    template <class Step>
    void ForEachTakenWord(const WordArray& words, Step step) const;
    bool WholeTextEquals(RecID recID, const I_Value& value);
    // Runs `step` on the key of each taken word of `value`, or of the whole value when it has
    // no word.
    template <class Step>
    void ForEachKey(const I_Value& value, Step step);
    // The UTF-16 text of a value, borrowed from it or copied into `buffer`.
    static std::u16string_view TextOf(const I_Value& value, std::u16string& buffer);
    enum class EMatch { kStartsWith, kEndsWith, kContains };
    bool Matches(std::u16string_view text, std::u16string_view pattern, EMatch match) const;
    // Whether the record's whole text (by words: one of its words) passes the test.
    bool RecordMatches(RecID recID, std::u16string_view pattern, EMatch match);
    smart_ptr<BitSet> FindByMatch(const I_Value& value, u32 size, EMatch match);
    // The records of every key that `keyTest` passes; a key that may have been cut passes none
    // as a whole, and its records are taken one by one where `recordTest` passes them.
    template <class KeyTest, class RecordTest>
    smart_ptr<BitSet> WalkKeys(u32 size, KeyTest&& keyTest, RecordTest&& recordTest);
    // The records whose whole text, read through the text source, `textTest` passes.
    template <class TextTest>
    smart_ptr<BitSet> TestEachText(u32 size, TextTest&& textTest);
    bool WholeTextInRange(RecID recID, const Range& range);
    // Takes out of `set` the noted border records whose whole text lies outside the range.
    void DropBorderRecords(const Range& range, Set& set);

    const Value_string* mPrototype;  // the key value the base keeps
    I_Converter* mConverter;
    bool mUnique;
    bool mByWords = false;
    u32 mIgnoreLength = 0;
    std::u16string mIgnoreText;
    std::unique_ptr<WordArray> mIgnoreWords;
    smart_ptr<I_BreakIterator> mBreaker;
    I_IndexTextSource* mTextSource = nullptr;
    std::vector<PageShape> mPageShapes;  // by physical page
    std::unique_ptr<StringKeyMaker> mKeys;
    smart_ptr<Value_string> mWord;
    const I_Value* mWhole = nullptr;  // the value being inserted, while a page decides on uniqueness
    RecID mInserting = 0;             // its record
    smart_ptr<Value_string> mRecord;  // a record's whole text
    std::vector<RecID> mBorder;       // noted while a range is resolved

    FencedPageStore* mFenced;  // the store of the base, which keeps the fences
    const I_Collator* mFenceCollatorSeen = nullptr;
    const Collator_ICU* mFenceCollator = nullptr;
    u64 mFenceGeneration = 0;
    struct SearchKey {
        const I_Value* key = nullptr;
        const Value_string* text = nullptr;
    } mSearch;
    bool mPageChosen = false;  // by the fences, for the page search under way
    std::vector<u8> mSortKey;  // of the search key
    u32 mSortKeySize = 0;
    u64 mSortKeyHead = 0;  // its first eight bytes, as the fences' heads hold them
    // The page the fences chose for the change under way, as it was then: when the change
    // leaves its first key alone, its fence only takes the new stamp.
    struct ChosenPage {
        u32 logical = 0;
        u32 physical = 0;
        u64 stamp = 0;
        std::vector<u8> firstImage;
    } mChosen;
};

// A string index of `kind` 4 (not unique) or 5 (unique) over the store, neither created nor
// opened; null for another kind or a key value that is not a string.
smart_ptr<I_Index> CreateStringIndex(u32 kind, const I_Value& keyValue, std::unique_ptr<IndexPageStore> store,
                                     const String& name, I_IndexStyle* style = nullptr,
                                     I_Converter* converter = nullptr);
// The same over a page file kept in `file` through the page cache.
smart_ptr<I_Index> CreateStringIndex(u32 kind, const I_Value& keyValue, I_File* file, const String& name,
                                     I_IndexStyle* style = nullptr, I_Converter* converter = nullptr);

}  // namespace kor
