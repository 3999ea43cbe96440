/*
 * Keeps a Boolean column as bits and answers searches on stored values by combining bit sets
 * instead of reading record after record. Single reads and writes reach the data and NULL bit
 * files through BoolStorage. Searches start from Candidates, the live and selected records without
 * stored NULLs, and FindBoolean then masks that set with the data bits or their inverse.
 * ValueExists takes the shorter road of AnyRecordHolds when it needs neither a selection nor a
 * count. For a calculated column ScanFormula runs the formula on each candidate.
 */
#include "fields/boolean_field.h"

#include <algorithm>
#include <cstring>

#include "fields/fld_storage_bool.h"
#include "frame/within_memory.h"
#include "kor/method.h"
#include "kor/table.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"

namespace kor {

namespace {

// The bit file is read in runs of this many bytes.
constexpr u32 kRun = 4096;

// Hands `visit` the first `bytes` data bytes of `bits` run by run, as (offset, run, count);
// bytes beyond the file's end, and every byte without a file, are 0. Stops when `visit`
// answers true, and answers whether it did.
template <class Visit>
bool ForEachRun(FileOfBits* bits, u32 bytes, Visit visit) {
    const u64 held = bits != nullptr ? bits->get_Length() : 0;
    alignas(8) u8 run[kRun];
    for (u32 at = 0; at < bytes; at += kRun) {
        const u32 count = std::min(kRun, bytes - at);
        // Splits a run into what the file holds and what is filled with zeros. With 5000 bytes
        // asked for and 4500 held, the second run starts at 4096 with a count of 904: 404 bytes
        // are read and 500 cleared. A live record whose bit lies beyond the file therefore counts
        // as false.
        const u32 stored = at < held ? u32(std::min<u64>(count, held - at)) : 0;
        if (stored > 0) bits->Read(run, u64(at), stored);
        if (stored < count) std::memset(run + stored, 0, count - stored);
        if (visit(at, run, count)) return true;
    }
    return false;
}

// The bits of `run` that stand for `wanted`.
inline u64 Matching(u64 word, bool wanted) { return wanted ? word : ~word; }

}  // namespace

// The storage.

void KBoolean::CreateStorage(u16 flags) {
    if (mStorage) return;
    smart_ptr<I_TableEx> table = get_TableEx();
    smart_ptr<I_TableStorage> tableStorage = table ? table->get_Storage() : nullptr;
    mStorage = new FldStorage_Bool(this, tableStorage.get(), flags);
}

void KBoolean::ReleaseStorage() {
    Field_Imp::ReleaseStorage();
    // The cache holds a reference of its own, so the storage would stay alive after the release if
    // this were not cleared too.
    mSeenStorage = nullptr;
    mBoolStorage = nullptr;
}

FldStorage_Bool* KBoolean::BoolStorage() const {
    // Comparing addresses is enough because mSeenStorage keeps the old storage alive, so a new one
    // cannot turn up at the same address. A failed cast is remembered as null as well and is not
    // tried again until the storage changes.
    if (mStorage.get() != mSeenStorage.get()) {
        mSeenStorage = mStorage;
        mBoolStorage = dynamic_cast<FldStorage_Bool*>(mStorage.get());
    }
    return mBoolStorage;
}

FileOfBits* KBoolean::DataBits() const {
    FldStorage_Bool* storage = BoolStorage();
    return storage != nullptr ? storage->get_BitFile() : nullptr;
}

FileOfBits* KBoolean::NullBits() const {
    FldStorage_Bool* storage = BoolStorage();
    return storage != nullptr ? storage->get_NullFileObject() : nullptr;
}

bool KBoolean::IsNullAt(RecID rec) const {
    FileOfBits* nulls = NullBits();
    // Without a NULL file no record of the column is NULL.
    return nulls != nullptr && nulls->TestBit(rec);
}

// Per record.

u32 KBoolean::ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) {
    if (get_IsCalculated()) {
        if (smart_ptr<I_Method> method = get_Method()) method->CalculateValue(rec, value);
        return 1;
    }
    I_Value& into = *value;
    if (IsNullAt(rec)) {
        into.put_IsNull(true);
        return 1;
    }
    FileOfBits* bits = DataBits();
    into.put_IsNull(false);
    into.put_Boolean(bits != nullptr && bits->TestBit(rec));
    return 1;
}

void KBoolean::ReadRecord(RecID rec) {
    ReadRecValue(rec, mValue);
    mChangeState = kValueUnchanged;
}

u32 KBoolean::WriteRecValue(RecID rec, const smart_ptr<I_Value>& value) {
    FileOfBits* bits = DataBits();
    if (bits == nullptr) return 1;
    const I_Value& from = *value;
    // The NULL bit is written for both outcomes, so a record that was NULL loses its mark when it
    // gets a value.
    if (FileOfBits* nulls = NullBits()) nulls->put_Bit(rec, from.get_IsNull());
    // A NULL value writes its Boolean too, which is false.
    bits->put_Bit(rec, from.get_Boolean());
    return 1;
}

void KBoolean::WriteRecord(RecID rec) {
    WriteRecValue(rec, mValue);
    mChangeState = kValueUnchanged;
}

// Searches.

smart_ptr<BitSet> KBoolean::Candidates(const smart_ptr<BitSet>& selection) {
    smart_ptr<I_Table> table = get_Table();
    const u32 slots = table ? table->get_PhysicalRecordCount() : 0;
    if (slots == 0) return nullptr;
    smart_ptr<BitSet> set = table->SelectAllRecords();
    // No set from the table is taken as no live records: the search goes on with an empty set
    // rather than answering null, which is kept for a table without slots.
    if (!set) set = new BitSet(slots);
    set->put_MaxValue(slots);
    if (selection) set->Intersection(*selection);
    // A calculated field's NULLs come from its formula; its bits hold nothing of them.
    if (FileOfBits* nulls = get_IsCalculated() ? nullptr : NullBits()) {
        if (smart_ptr<BitSet> nullRecords = nulls->ToBitSet()) set->Difference(*nullRecords);
    }
    return set;
}

smart_ptr<BitSet> KBoolean::ScanFormula(bool wanted, const smart_ptr<BitSet>& selection) {
    smart_ptr<BitSet> candidates = Candidates(selection);
    if (!candidates) return nullptr;
    smart_ptr<BitSet> found = new BitSet(candidates->get_MaxValue());
    smart_ptr<I_Method> method = get_Method();
    if (!method) return found;
    // The formula writes into a scratch value, so a search leaves the field's current value in
    // mValue as it is.
    smart_ptr<I_Value> value = mValue->Clone(false);
    candidates->ForEach_1_Bit([&](RecID rec) {
        method->CalculateValue(rec, value);
        // A NULL result is left out whichever Boolean is wanted, so the sets for true and false
        // together may be smaller than the candidates.
        if (!value->get_IsNull() && value->get_Boolean() == wanted) found->Append(rec);
    });
    return found;
}

smart_ptr<BitSet> KBoolean::FindBoolean(bool wanted, const smart_ptr<BitSet>& selection) {
    if (get_IsCalculated()) return ScanFormula(wanted, selection);
    smart_ptr<BitSet> found = Candidates(selection);
    if (!found) return nullptr;
    // The candidate set is narrowed in place and becomes the answer. For a candidate byte 00001110
    // and a data byte 00000110, a search for true leaves 00000110 and one for false leaves
    // 00001000.
    u8* bytes = found->get_Bytes();
    // The candidates' bits above the last slot are clear, so the inverted data adds none.
    ForEachRun(DataBits(), found->get_ByteCount(), [&](u32 at, const u8* run, u32 count) {
        u32 j = 0;
        for (; j + 8 <= count; j += 8) {
            u64 data, into;
            std::memcpy(&data, run + j, 8);
            std::memcpy(&into, bytes + at + j, 8);
            into &= Matching(data, wanted);
            std::memcpy(bytes + at + j, &into, 8);
        }
        // Takes the bytes left after the last full word. Inverting widens the byte to 64 bits, so
        // the cast cuts it back: 0x05 becomes 0xFA. As kRun is a multiple of 8, only the last run
        // can get here.
        for (; j < count; ++j) bytes[at + j] &= u8(Matching(run[j], wanted));
        return false;
    });
    return found;
}

bool KBoolean::AnyRecordHolds(bool wanted) {
    if (get_IsCalculated()) {
        smart_ptr<BitSet> found = ScanFormula(wanted, nullptr);
        return found && !found->get_IsEmpty();
    }
    smart_ptr<BitSet> candidates = Candidates(nullptr);
    if (!candidates) return false;
    const u8* bytes = candidates->get_Bytes();
    return ForEachRun(DataBits(), candidates->get_ByteCount(), [&](u32 at, const u8* run, u32 count) {
        u32 j = 0;
        for (; j + 8 <= count; j += 8) {
            u64 data, live;
            std::memcpy(&data, run + j, 8);
            std::memcpy(&live, bytes + at + j, 8);
            // The candidate bits must take part in the test: a free slot or a NULL record has a
            // data bit too, and for false its clear bit would count as a match.
            if ((Matching(data, wanted) & live) != 0) return true;
        }
        for (; j < count; ++j)
            if ((u8(Matching(run[j], wanted)) & bytes[at + j]) != 0) return true;
        return false;
    });
}

bool KBoolean::ValueExists(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection, u32* count,
                           bool noIndex) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> bool {
        // A count needs all the matches, so the set is built in full; a null set counts as 0.
        if (selection || count != nullptr) {
            smart_ptr<BitSet> found = FindValue(value, selection, noIndex);
            const u32 matches = found ? found->get_Count() : 0;
            if (count != nullptr) *count = matches;
            return matches > 0;
        }
        if (!value || value->get_IsNull()) return false;
        return AnyRecordHolds(value->get_Boolean());
    });
}

smart_ptr<BitSet> KBoolean::FindValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection, bool) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        smart_ptr<I_Table> table = get_Table();
        if (!table || table->get_PhysicalRecordCount() == 0) return nullptr;
        // A NULL search value gives an empty set of the table's size, so the caller can tell it
        // from the null of a table without slots.
        if (!value || value->get_IsNull()) return new BitSet(table->get_PhysicalRecordCount());
        return FindBoolean(value->get_Boolean(), selection);
    });
}

smart_ptr<BitSet> KBoolean::FindNotValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection, bool) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        if (value && !value->get_IsNull()) return FindBoolean(!value->get_Boolean(), selection);
        // Every value differs from NULL; only NULL records stay out.
        smart_ptr<BitSet> found = FindBoolean(true, selection);
        if (!found) return nullptr;
        // Both halves already lack the NULL records and respect the selection, so their union is
        // every record with a value.
        if (smart_ptr<BitSet> other = FindBoolean(false, selection)) found->Union(*other);
        return found;
    });
}

smart_ptr<ArraySet> KBoolean::FindValueAsArraySet(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                                  u32 limit, bool noIndex) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<ArraySet> {
        smart_ptr<BitSet> found = FindValue(value, selection, noIndex);
        if (!found) return nullptr;
        return new ArraySet(*found, limit);
    });
}

// Upgrade.

void KBoolean::ConvertOnOpen() {
    // Does nothing while the field has no Boolean storage.
    if (FldStorage_Bool* storage = BoolStorage()) storage->ConvertByteFile();
}

}  // namespace kor
