#pragma once

#include <vector>

#include "kor/storages.h"
#include "kor/table.h"
#include "kshared/base/unknown.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "storage/pages/lock_file.h"

namespace kor {

// The record storage of a derived table: a selection of another table's records, the
// original table, held in memory. Its file steps do nothing and it keeps no files.
//
// The selection is shared with whoever hands it over, not copied.
class TableStorage_Indirect : public Unknown_Imp<I_TableStorage> {
public:
    TableStorage_Indirect(const TableStorage_Indirect&) = delete;
    TableStorage_Indirect& operator=(const TableStorage_Indirect&) = delete;

    // I_Storage: a selection exists and is open while it has a set.
    bool get_Exists() const override { return get_HasSet(); }
    bool get_IsOpen() const override { return get_HasSet(); }
    // A selection shown by a read-only cursor refuses the writes that would reach the table
    // underneath.
    bool get_IsReadOnly() const override { return mReadOnly; }
    void put_IsReadOnly(bool readOnly) noexcept { mReadOnly = readOnly; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}

    // I_TableStorage
    u32 get_PhysicalRecordCount() const override { return 0; }
    bool get_IsSystem() const override { return false; }
    u32 get_TableKind() const override { return kTableDerived; }
    EStorageType get_StorageType() const override { return kStorageDefault; }
    smart_ptr<I_Table> get_Table() const override;
    smart_ptr<Lock_File> get_LockFile(bool) override { return nullptr; }
    smart_ptr<I_File> MakeFile(EFileKind, u16, EStorageType, bool, bool) override { return nullptr; }
    RecID GetFreeRecID() override { return 0; }

    // The original table's RecID at position `position`, without moving; 0 outside the
    // selection and for a selection without order.
    virtual RecID get_RecIDAt(u32 position) const = 0;
    // The current position, 0 for none or for a selection without order.
    virtual u32 get_Position() const = 0;
    // The records as they are kept: a list in the selection's order, or a set of bits in
    // ascending order.
    virtual smart_ptr<Set> get_Set() const = 0;
    // Whether the selection holds no record: a look at its first members, where a count reads
    // them all.
    virtual bool get_IsEmptySelection() const = 0;
    // Null for a selection without order.
    virtual smart_ptr<ArraySet> get_ArraySet() const = 0;
    virtual void put_ArraySet(const smart_ptr<ArraySet>& records) = 0;
    virtual void put_BitSet(const smart_ptr<BitSet>& records) = 0;

protected:
    explicit TableStorage_Indirect(I_TableEx* table) : mTable(table) {}
    ~TableStorage_Indirect() override = default;

    virtual bool get_HasSet() const = 0;

    I_TableEx* mTable;  // borrowed: the derived table owns the storage
    bool mReadOnly = false;
};

// A selection without order: one bit for each RecID of the original table. It has no current
// position, so every move answers 0.
class TableStorage_BitSet final : public TableStorage_Indirect {
public:
    explicit TableStorage_BitSet(I_TableEx* table) : TableStorage_Indirect(table) {}

    // The bytes of the bit array.
    u64 get_Size() const override;
    u32 get_RecordCount() const override;
    // Keeps the RecIDs up to `last`.
    void Truncate(RecID last) override;
    void AddRecord(RecID rec) override;
    // Answers `rec`.
    RecID RemoveRecord(RecID rec) override;
    RecID FirstRecord() override { return 0; }
    RecID LastRecord() override { return 0; }
    RecID NextRecord() override { return 0; }
    RecID PrevRecord() override { return 0; }
    RecID GoToRecord(RecID) override { return 0; }
    bool IsRecordExists(RecID rec) const override;
    // A copy of the selection, null without one.
    smart_ptr<BitSet> SelectAllRecords() override;
    void KeepRange(u32, u32) override {}
    void KeepPositions(const smart_ptr<Set>&) override {}

    RecID get_RecIDAt(u32) const override { return 0; }
    u32 get_Position() const override { return 0; }
    smart_ptr<Set> get_Set() const override;
    bool get_IsEmptySelection() const override { return !mSet || mSet->get_IsEmpty(); }
    smart_ptr<ArraySet> get_ArraySet() const override { return nullptr; }
    void put_ArraySet(const smart_ptr<ArraySet>&) override {}
    void put_BitSet(const smart_ptr<BitSet>& records) override { mSet = records; }

private:
    ~TableStorage_BitSet() override;
    bool get_HasSet() const override { return bool(mSet); }

    smart_ptr<BitSet> mSet;
};

// A selection in a given order, the order of a result. The record numbers that the moves,
// `GoToRecord` and `RemoveRecord` take are 1-based positions in the array, while what they
// answer are the original table's RecIDs at those positions.
class TableStorage_ArraySet final : public TableStorage_Indirect {
public:
    explicit TableStorage_ArraySet(I_TableEx* table) : TableStorage_Indirect(table) {}

    // Four bytes for each entry.
    u64 get_Size() const override;
    u32 get_RecordCount() const override;
    // Keeps the first `count` entries.
    void Truncate(RecID count) override;
    // Appends the RecID and stands on it.
    void AddRecord(RecID rec) override;
    // Removes the entry at `position`; answers the current position, which moves back when it
    // stood on the old last entry.
    RecID RemoveRecord(RecID position) override;
    RecID FirstRecord() override;
    RecID LastRecord() override;
    RecID NextRecord() override;
    RecID PrevRecord() override;
    RecID GoToRecord(RecID position) override;
    // `rec` is a RecID of the original table, not a position.
    bool IsRecordExists(RecID rec) const override;
    // Sized by the original table's record slots.
    smart_ptr<BitSet> SelectAllRecords() override;
    // Keeps the entries at positions `first` to `last`; `first` 0 empties the selection.
    // Callers pass 1 <= first <= last <= count. The current position is kept.
    void KeepRange(u32 first, u32 last) override;
    // Keeps the entries at the positions of `positions`, in the order of that set; an empty
    // set drops the selection. The current position is kept.
    void KeepPositions(const smart_ptr<Set>& positions) override;

    RecID get_RecIDAt(u32 position) const override;
    u32 get_Position() const override { return mPosition; }
    smart_ptr<Set> get_Set() const override;
    // A set of bits is put in only when it holds a member.
    bool get_IsEmptySelection() const override { return !mBits && Count() == 0; }
    smart_ptr<ArraySet> get_ArraySet() const override { return List(); }
    // Both stand on the first entry of a set that has one.
    void put_ArraySet(const smart_ptr<ArraySet>& records) override;
    // The members in ascending order; null gives an empty selection.
    void put_BitSet(const smart_ptr<BitSet>& records) override;

private:
    ~TableStorage_ArraySet() override;
    bool get_HasSet() const override { return mSet || mBits; }
    u32 Count() const;
    // Stands on `position`, which lies within the selection, and answers its RecID.
    RecID StandOn(u32 position);
    // The entries, listed from the set of bits that `put_BitSet` left when none are yet.
    const smart_ptr<ArraySet>& List() const;
    // The entry at `position`, within the selection, of a set still unlisted; the first ones,
    // which a new result shows before it is sorted, come without listing the rest.
    RecID UnlistedAt(u32 position) const;

    // A set of bits put in is listed only when an entry past the first ones is asked for by its
    // position, or the entries change: a result that is sorted at once never lists its first set.
    static constexpr u32 kHeadEntries = 256;
    mutable smart_ptr<ArraySet> mSet;
    mutable smart_ptr<BitSet> mBits;   // the members still to list; null once listed
    mutable std::vector<RecID> mHead;  // the first members of mBits, once asked for
    // The members of mBits, counted when first asked for: a selection read by a walk over its
    // bits never needs the count.
    static constexpr u32 kUncounted = ~u32(0);
    mutable u32 mBitsCount = kUncounted;
    u32 mPosition = 0;  // 1-based; 0 for none
};

}  // namespace kor
