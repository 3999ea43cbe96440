/*
 * Reads and writes the partners of a link's records, either as fixed-size file entries or as index
 * entries. In the file side, single lookups and changes go through one positioned read or write,
 * while whole-side questions share one buffered walk that skips empty entries. The index side
 * turns a RecID into a key value and leaves the searching to the index. Both report a record
 * without partners as a null set, but a whole side without pairs as an empty bit set. A store must
 * be attached before any of these calls, since the store pointer is used unchecked.
 */
#include "links/binary/binary_link_sides.h"

#include <algorithm>

#include "index/iterators/index_iterator.h"

namespace kor {

namespace {

constexpr u32 kEntrySize = 4;
constexpr u32 kEntriesPerRun = 1024;
constexpr u32 kMaxFill = 1u << 30;

// Widening before the multiplication matters: RecID 0x40000001 lies at byte 0x100000000, which 32
// bits would wrap to 0. RecID 0 has no entry, so callers rule it out first.
u64 EntryOffset(RecID rec) { return u64(rec - 1) * kEntrySize; }

}  // namespace

// ---- BinaryLinkFileSide ----

RecID BinaryLinkFileSide::FileReadPartner(RecID rec) {
    // The whole entry must lie inside the file: with 12 bytes, RecID 3 ends at 12 and is read,
    // RecID 4 would end at 16 and counts as having no partner.
    if (rec == 0 || EntryOffset(rec) + kEntrySize > mFile->get_Length()) return 0;
    u32 entry = 0;
    mFile->Read(&entry, EntryOffset(rec), kEntrySize);
    return mFile->get_IsSwapped() ? ReversedBytes(entry) : entry;
}

void BinaryLinkFileSide::FileWritePartner(RecID partner, RecID rec) {
    if (rec == 0) return;
    const u64 offset = EntryOffset(rec);
    u64 length = mFile->get_Length();
    if (partner == 0 && offset >= length) return;  // reads as 0 already
    // Closes the gap so that skipped records read as having no partner. With 8 bytes and RecID 5,
    // bytes 8 to 15 are filled and the entry goes to 16. The gap may exceed 32 bits, hence the
    // capped pieces.
    while (length < offset) {
        const u32 count = u32(std::min<u64>(offset - length, kMaxFill));
        mFile->Fill(length, count, false);
        length += count;
    }
    const u32 entry = mFile->get_IsSwapped() ? ReversedBytes(partner) : partner;
    mFile->Write(&entry, offset, kEntrySize);
}

// The walk ends early once `visit` returns false. For 2500 entries the runs hold 1024, 1024 and
// 452.
template <class Visit>
void BinaryLinkFileSide::ForEachEntry(Visit visit) {
    const u64 last = mFile->get_Length() / kEntrySize;
    const bool swapped = mFile->get_IsSwapped();
    u32 run[kEntriesPerRun];
    for (u64 first = 1; first <= last; first += kEntriesPerRun) {
        const u32 count = u32(std::min<u64>(kEntriesPerRun, last - first + 1));
        mFile->Read(run, EntryOffset(RecID(first)), count * kEntrySize);
        for (u32 i = 0; i < count; ++i) {
            const RecID partner = swapped ? ReversedBytes(run[i]) : run[i];
            if (partner != 0 && !visit(RecID(first + i), partner)) return;
        }
    }
}

smart_ptr<ArraySet> BinaryLinkFileSide::Find(RecID rec) {
    const RecID partner = FileReadPartner(rec);
    if (partner == 0) return nullptr;
    smart_ptr<ArraySet> found = new ArraySet(1);
    found->Append(partner);
    return found;
}

smart_ptr<BitSet> BinaryLinkFileSide::FindAll(I_Table& other) {
    smart_ptr<BitSet> found = other.MakeEmptySelection();
    ForEachEntry([&](RecID, RecID partner) {
        // The limit is raised before the bit is set, as a stored partner may lie above the
        // selection's initial range.
        if (partner > found->get_MaxValue()) found->put_MaxValue(partner);
        found->SetBits(partner, partner);
        return true;
    });
    return found;
}

void BinaryLinkFileSide::CollectPairs(std::vector<LinkPair>& pairs, bool flipped) {
    ForEachEntry([&](RecID rec, RecID partner) {
        pairs.push_back(flipped ? LinkPair(partner, rec) : LinkPair(rec, partner));
        return true;
    });
}

bool BinaryLinkFileSide::get_IsEmpty() {
    bool empty = true;
    // The assignment yields false, which stops the walk at the first partner; a file of cleared
    // entries still counts as empty.
    ForEachEntry([&](RecID, RecID) { return empty = false; });
    return empty;
}

// ---- BinaryLinkIndexSide ----

u32 BinaryLinkIndexSide::Count(RecID rec) {
    u32 count = 0;
    return rec != 0 && mIndex->Contains(Key(rec), &count) ? count : 0;
}

bool BinaryLinkIndexSide::Holds(RecID rec, RecID partner) {
    const smart_ptr<ArraySet> partners = Find(rec);
    return partners && partners->Include(partner);
}

smart_ptr<ArraySet> BinaryLinkIndexSide::Find(RecID rec) {
    if (rec == 0) return nullptr;
    smart_ptr<ArraySet> found = mIndex->FindEqualAsArraySet(Key(rec));
    // An empty set becomes null, so callers need only one test for either kind of side.
    return found && found->get_Count() != 0 ? found : nullptr;
}

smart_ptr<BitSet> BinaryLinkIndexSide::FindAll(I_Table& other) {
    const smart_ptr<Range> whole = make_counted<Range>(false, nullptr, nullptr, false);
    smart_ptr<BitSet> found = mIndex->FindRange(*whole, other.get_PhysicalRecordCount());
    return found ? found : other.MakeEmptySelection();
}

void BinaryLinkIndexSide::CollectPairs(std::vector<LinkPair>& pairs, bool flipped) {
    const smart_ptr<I_IndexIterator> it = mIndex->CreateIterator();
    if (!it) return;
    const smart_ptr<I_Value> key = it->CreateValue();
    // A walk longer than the index counts can only be a damaged chain of pages.
    const u64 most = u64(mIndex->get_RecordCount()) + 1;
    bool newKey = true;
    RecID rec = 0;
    for (RecID partner = it->First(); partner != 0 && pairs.size() < most; partner = it->NextRecID(&newKey)) {
        // The key is decoded only when the walk reaches a new one; further partners of the same
        // key reuse `rec`.
        if (newKey || rec == 0) {
            it->GetValue(*key);
            rec = RecID(key->get_ULong());
        }
        pairs.push_back(flipped ? LinkPair(partner, rec) : LinkPair(rec, partner));
        newKey = false;
    }
}

}  // namespace kor
