/*
 * Holds a derived table's records in memory, either as plain bits or as an ordered list with a
 * current position. The ordered form works lazily: a set of bits put into it stays in `mBits`, and
 * counts, membership tests and the first entries are answered from there. Once `List` runs, the
 * entries live in `mSet` and `mBits` is null, so each method looks at `mBits` first. Methods that
 * add, remove or cut entries call `List` before they touch `mSet`.
 */
#include "table/selection_storage.h"

#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"

namespace kor {

smart_ptr<I_Table> TableStorage_Indirect::get_Table() const { return smart_ptr<I_Table>(mTable); }

// ---------------------------------------------------------------------------------------------
// TableStorage_BitSet

TableStorage_BitSet::~TableStorage_BitSet() = default;

u64 TableStorage_BitSet::get_Size() const { return mSet ? mSet->get_ByteCount() : 0; }

u32 TableStorage_BitSet::get_RecordCount() const { return mSet ? mSet->get_Count() : 0; }

void TableStorage_BitSet::Truncate(RecID last) {
    // With `last` at 0xFFFFFFFF, `last + 1` would wrap to 0, and there is nothing above it to
    // clear anyway.
    if (mSet && last < 0xFFFFFFFF) mSet->ClearBits(last + 1, 0xFFFFFFFF);
}

void TableStorage_BitSet::AddRecord(RecID rec) {
    if (mSet) mSet->Append(rec);
}

RecID TableStorage_BitSet::RemoveRecord(RecID rec) {
    if (mSet) mSet->Remove(rec);
    return rec;
}

bool TableStorage_BitSet::IsRecordExists(RecID rec) const { return mSet && mSet->Include(rec); }

// A full set needs no form of its own: a copy holds the same members.
smart_ptr<BitSet> TableStorage_BitSet::SelectAllRecords() {
    // Callers may change the answer: `Table::SelectAllRecordsExcept` takes records out of it in
    // place, which must not shrink the selection itself.
    return mSet ? smart_ptr<BitSet>(new BitSet(*mSet)) : nullptr;
}

smart_ptr<Set> TableStorage_BitSet::get_Set() const { return mSet; }

// ---------------------------------------------------------------------------------------------
// TableStorage_ArraySet

TableStorage_ArraySet::~TableStorage_ArraySet() = default;

u32 TableStorage_ArraySet::Count() const {
    if (mBits) {
        // The count is kept until another set is put in, so the bits must not change while they
        // are held here.
        if (mBitsCount == kUncounted) mBitsCount = mBits->get_Count();
        return mBitsCount;
    }
    return mSet ? mSet->get_Count() : 0;
}

const smart_ptr<ArraySet>& TableStorage_ArraySet::List() const {
    if (mBits) {
        mSet = new ArraySet(*mBits);
        mBits = nullptr;
        mHead.clear();
    }
    return mSet;
}

RecID TableStorage_ArraySet::UnlistedAt(u32 position) const {
    if (position > kHeadEntries) return List()->get_Item(position);
    if (mHead.empty()) {
        // RecIDs start at 1, so 0 ends the walk. Bits 3, 7 and 9 fill the head with those three,
        // and position 2 answers 7.
        for (RecID rec = mBits->FindNext_1_Bit(1); rec != 0 && mHead.size() < kHeadEntries;
             rec = mBits->FindNext_1_Bit(rec + 1))
            mHead.push_back(rec);
    }
    return mHead[position - 1];
}

RecID TableStorage_ArraySet::StandOn(u32 position) {
    mPosition = position;
    return mBits ? UnlistedAt(position) : mSet->get_Item(position);
}

u64 TableStorage_ArraySet::get_Size() const { return u64(Count()) * sizeof(RecID); }

u32 TableStorage_ArraySet::get_RecordCount() const { return Count(); }

void TableStorage_ArraySet::Truncate(RecID count) {
    List();
    // With 10 entries and `count` 4, six entries go, from position 5 on.
    if (mSet && count < mSet->get_Count()) mSet->RemoveAt(count + 1, mSet->get_Count() - count);
}

void TableStorage_ArraySet::AddRecord(RecID rec) {
    if (!List()) return;
    mSet->Append(rec);
    mPosition = mSet->get_Count();
}

RecID TableStorage_ArraySet::RemoveRecord(RecID position) {
    if (!List() || position == 0 || position > mSet->get_Count()) return mPosition;
    mSet->RemoveAt(position, 1);
    if (mSet->get_Count() < position && mPosition > 0) --mPosition;
    return mPosition;
}

RecID TableStorage_ArraySet::FirstRecord() {
    if (Count() == 0) {
        mPosition = 0;
        return 0;
    }
    return StandOn(1);
}

RecID TableStorage_ArraySet::LastRecord() {
    if (Count() == 0) {
        mPosition = 0;
        return 0;
    }
    // With 1000 unlisted members this asks for position 1000, past the head, and so lists them
    // all; with 200 the head is enough.
    return StandOn(Count());
}

RecID TableStorage_ArraySet::NextRecord() { return mPosition < Count() ? StandOn(mPosition + 1) : 0; }

RecID TableStorage_ArraySet::PrevRecord() { return mPosition > 1 && List() ? StandOn(mPosition - 1) : 0; }

RecID TableStorage_ArraySet::GoToRecord(RecID position) {
    // A position outside the selection leaves the current one alone; `Table::put_RecID` turns the
    // 0 into `kRecordNotFound`.
    return position >= 1 && position <= Count() ? StandOn(position) : 0;
}

bool TableStorage_ArraySet::IsRecordExists(RecID rec) const {
    if (mBits) return mBits->Include(rec);
    return mSet && mSet->Include(rec);
}

smart_ptr<BitSet> TableStorage_ArraySet::SelectAllRecords() {
    if (mBits) {
        const u32 slots = mTable != nullptr ? mTable->get_PhysicalRecordCount() : mBits->get_MaxValue();
        // The bits can be copied directly only when they already have the table's size; otherwise
        // the set is rebuilt from the list at that size.
        if (mBits->get_MaxValue() == slots) return smart_ptr<BitSet>(new BitSet(*mBits));
    }
    if (!List()) return nullptr;
    const u32 slots = mTable != nullptr ? mTable->get_PhysicalRecordCount() : mSet->get_MaxValue();
    return smart_ptr<BitSet>(new BitSet(slots, *mSet));
}

void TableStorage_ArraySet::KeepRange(u32 first, u32 last) {
    if (!List()) return;
    if (first == 0 || first > last || first > mSet->get_Count()) {
        mSet = new ArraySet();
        return;
    }
    // Of 10 entries, 4 to 20 becomes 4 to 10: seven entries, copied from offset 3.
    last = std::min(last, mSet->get_Count());
    smart_ptr<ArraySet> kept(new ArraySet(last - first + 1));
    kept->AppendItems(mSet->begin() + (first - 1), last - first + 1, false);
    mSet = kept;
}

void TableStorage_ArraySet::KeepPositions(const smart_ptr<Set>& positions) {
    const u32 n = positions ? positions->get_Count() : 0;
    if (n == 0) {
        // Unlike the empty list that `KeepRange` leaves, a null set makes the storage report that
        // it neither exists nor is open.
        mSet = nullptr;
        mBits = nullptr;
        mHead.clear();
        return;
    }
    if (!List() || n == mSet->get_Count()) return;
    smart_ptr<ArraySet> kept(new ArraySet(n));
    smart_ptr<SetIterator> walk = positions->get_Iterator();
    const u32 count = mSet->get_Count();
    for (u32 position = walk->FirstItem(); position != 0; position = walk->NextItem())
        if (position <= count) kept->Append(mSet->get_Item(position));
    mSet = kept;
}

RecID TableStorage_ArraySet::get_RecIDAt(u32 position) const {
    if (position < 1 || position > Count()) return 0;
    return mBits ? UnlistedAt(position) : mSet->get_Item(position);
}

smart_ptr<Set> TableStorage_ArraySet::get_Set() const {
    if (mBits) return mBits;
    return mSet;
}

void TableStorage_ArraySet::put_ArraySet(const smart_ptr<ArraySet>& records) {
    mSet = records;
    // This must precede `Count`, which would otherwise still count the old bits.
    mBits = nullptr;
    mHead.clear();
    mPosition = Count() > 0 ? 1 : 0;
}

void TableStorage_ArraySet::put_BitSet(const smart_ptr<BitSet>& records) {
    mSet = new ArraySet();
    // Empty bits are dropped, so a non-null `mBits` has a first member to stand on; the empty list
    // above keeps the selection existing even for null.
    mBits = records && !records->get_IsEmpty() ? records : nullptr;
    mHead.clear();
    mBitsCount = mBits ? kUncounted : 0;
    mPosition = mBits ? 1 : 0;
}

}  // namespace kor
