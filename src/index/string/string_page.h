#pragma once

#include <memory>
#include <vector>

#include "index/pages/not_unique_page.h"
#include "index/string/string_key.h"

namespace kor {

class Index_String;

// A page of a string index: the not-unique layout with keys of variable length.
//
//   offset 0   u16  ValuesCount
//          2   u16  RecIDsCount, over all values
//          4   ValuesCount entries, back to back, ascending: a length byte N, N bytes of the
//              key's text (as the field stores it), then a u32 counter of its RecIDs here
//          ..  zero bytes
//   4096 - 4 x RecIDsCount   the lists, in entry order from the page end towards the front
//
// An entry takes N + 5 bytes. A value whose list outgrows a page lives on a big chain of
// pages that hold only that value, marked in the inventory, as in the not-unique index.
//
// Entries are reached through a table of their offsets from byte 4, built from the image
// whenever the page object is bound to a page, and kept in step by every change it makes. A
// page loaded unchanged since the index last walked it is bound from the shape the index kept:
// its first and last entries are known at once, and the table is built only when another
// entry is asked for. All else is the not-unique page's.
class Index_String_Page : public Index_NotUnique_Page {
public:
    // Room for the offsets of a page full of empty keys.
    static constexpr u32 kMaxEntries = kPageSize / 5;
    // The most RecIDs a page can hold.
    static constexpr u32 kMaxRecIDs = (kPageSize - 4 - kHeaderSize) / 4;

    explicit Index_String_Page(Index_String& index);

    // A page whose entries run out of it is refused as it is bound.
    bool get_IsHeaderSane() const override { return true; }

    // With a prefix length and the last match asked for, the search ends behind the keys that
    // match; otherwise as on a not-unique page.
    bool Locate(IndexSearchState& state) override;
    bool FindCount(const I_Value& value, u32& count) override;
    void FindRecIDs(const I_Value& value, Set& set, u32& remaining) override;
    void EstimateCount(BookMarkRange& range) override;

    // Keys of many lengths are not compared across pages by their images.
    bool get_ValueBounds(const u8*&, const u8*&) const override { return false; }
    u32 get_KeysStartingHere() const override { return 0; }

    u32 get_MaxRecIDs() const override { return kMaxRecIDs; }
    u32 get_KeySize(const u8* entry) const override { return entry[0] + 1u; }
    u32 get_KeySizeOf(const I_Value& key) const override;
    u32 get_RecIDsBefore(u32 i) const override;
    // A change needs the offsets of every entry of the image as it was.
    void MarkDirty() override;
    // Leaves the shape of the bound page with the index once a change to it is finished, so
    // that the next load of the page need not walk it.
    void RememberShape() const;

protected:
    u32 get_EntryOffset(u32 i) const override;
    u32 BindEntries() override;
    void OnEntryOpened(u32 i, u32 size) override;
    void OnEntryRemoved(u32 i, u32 size) override;
    bool AllowsEqualKey(const u8* list, u32 count, const u8* entry) override;
    const I_Value& SearchKey(const I_Value& value, bool& cut) override;
    bool NoteBorder(bool boundCut) override;
    void CollectEntries(u32 a, u32 b, Set& set, u32& remaining) const override;
    void DiagnoseHeader(const char** failures, u32& count) const override;

private:
    bool LocateUpperBound(const IndexSearchState& state);
    // Whether the located key's records must be read for their whole texts.
    bool get_LocatedMayBeCut() const;
    // The located key's RecIDs whose whole texts equal `value`.
    void CollectWholeTextMatches(const I_Value& value, Set& set, u32& remaining);

    // Builds the table of offsets of a page bound from its shape.
    void WalkBoundEntries() const;

    Index_String& mStringIndex;
    mutable std::vector<u32> mOffsets;
    mutable bool mWalked = true;  // whether mOffsets holds every entry of the bound page
    bool mShapeBound = false;     // whether the page was bound from its shape
    u32 mLastOffset = 0;          // of a page bound from its shape
    u32 mEnd = 0;                 // where the entries end
    std::unique_ptr<StringKeyMaker> mKeys;
};

// Converts string pages between byte orders: the page header, the counters behind the keys
// and the RecIDs; the key bytes stay as they are.
class Index_String_Page_ByteSwapper final : public IndexPageSwapper {
public:
    void SwapForWrite(u8* image, u32 physical) const override;
    void SwapAfterRead(u8* image, u32 physical) const override;

private:
    static void SwapNumbers(u8* image, u32 values, u32 recIDs);
};

}  // namespace kor
