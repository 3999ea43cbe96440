#pragma once

#include <utility>
#include <vector>

#include "index/index.h"
#include "kor/table.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_factory.h"
#include "storage/logical_file.h"

namespace kor {

// A pair of a link, the RecID of its left table's record first.
using LinkPair = std::pair<RecID, RecID>;

// The two ways a binary link keeps one of its sides: for each record of that side, its
// partners in the other table. Both offer the same operations, so that a link kind is one
// template over its two sides. Neither checks a record against its table; the link does.
//
// A side whose records have at most one partner is a RecID file:
//
//   entry of RecID r: u32 at byte 4 × (r − 1), in the file's byte order; the partner, 0 for none
//
// An entry never written, or beyond the end of the file, reads as 0; the file grows to the
// highest entry written. Any other side is an index over ULong values: one entry (value r,
// RecID p) for each partner p of r.
class BinaryLinkFileSide {
public:
    static constexpr bool kSinglePartner = true;

    // Takes the file of the store; the store is neither created nor opened.
    void Attach(I_File* file) { mFile = new LogicalFile_Imp(file); }
    I_Storage* get_Store() const { return mFile.get(); }
    void Release() { mFile = nullptr; }

    RecID FileReadPartner(RecID rec);
    u32 Count(RecID rec) { return FileReadPartner(rec) != 0 ? 1 : 0; }
    bool Holds(RecID rec, RecID partner) { return partner != 0 && FileReadPartner(rec) == partner; }
    // Null without a partner.
    smart_ptr<ArraySet> Find(RecID rec);
    // The partners of all records, in a set of the other table.
    smart_ptr<BitSet> FindAll(I_Table& other);
    bool get_IsEmpty();
    void Add(RecID rec, RecID partner) { FileWritePartner(partner, rec); }
    void Remove(RecID rec, RecID) { FileWritePartner(0, rec); }

    I_LogicalFile* get_File() const { return mFile.get(); }
    // Appends (record, partner) for every entry, or (partner, record) when `flipped`.
    void CollectPairs(std::vector<LinkPair>& pairs, bool flipped);
    // Writes `partner` (0 for none) as the entry of `rec`, growing the file with empty entries
    // first.
    void FileWritePartner(RecID partner, RecID rec);

private:
    // Walks every entry that holds a partner, a run of entries at a time.
    template <class Visit>
    void ForEachEntry(Visit visit);

    smart_ptr<I_LogicalFile> mFile;
};

class BinaryLinkIndexSide {
public:
    static constexpr bool kSinglePartner = false;

    BinaryLinkIndexSide() : mKey(internal::CreateValue(kTypeULong)) {}

    void Attach(smart_ptr<I_Index> index) { mIndex = std::move(index); }
    I_Storage* get_Store() const { return mIndex.get(); }
    void Release() { mIndex = nullptr; }

    u32 Count(RecID rec);
    bool Holds(RecID rec, RecID partner);
    smart_ptr<ArraySet> Find(RecID rec);
    smart_ptr<BitSet> FindAll(I_Table& other);
    bool get_IsEmpty() { return mIndex->get_IsEmpty(); }
    // The number of records of this side that have partners.
    u32 get_KeyCount() { return mIndex->get_KeyCount(); }
    void Add(RecID rec, RecID partner) { mIndex->Insert(&Key(rec), partner); }
    void Remove(RecID rec, RecID partner) { mIndex->Remove(&Key(rec), partner); }

    I_Index* get_Index() const { return mIndex.get(); }
    // Appends (record, partner) for every entry, or (partner, record) when `flipped`.
    void CollectPairs(std::vector<LinkPair>& pairs, bool flipped);

private:
    const I_Value& Key(RecID rec) {
        mKey->put_ULong(rec);
        return *mKey;
    }

    smart_ptr<I_Index> mIndex;
    smart_ptr<I_Value> mKey;  // reused for every lookup
};

}  // namespace kor
