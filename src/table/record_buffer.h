#pragma once

#include <vector>
#include "frame/hash_map.h"

#include "kor/field.h"
#include "kor/storages.h"
#include "kor/table.h"
#include "kshared/base/arrays.h"
#include "kshared/base/unknown.h"

namespace kor {

// What every record buffer keeps: the table's fields in their order, pseudo-fields first, a
// map from each field's name to the field, and the current RecID. The fields hold the current
// record's values; the kinds below move them between the fields and the records.
//
// The table owns the buffer; the buffer borrows the table.
class Record_Imp : public Unknown_Imp<I_Record> {
public:
    Record_Imp(const Record_Imp&) = delete;
    Record_Imp& operator=(const Record_Imp&) = delete;

    smart_ptr<I_Table> get_Table() const override;
    u16 get_FieldCount() const override { return u16(mFields.get_Count()); }
    RecID get_RecID() const override { return mRecID; }
    void put_RecID(RecID rec) override { mRecID = rec; }
    smart_ptr<I_FieldEx> get_Field(const String& name) const override;
    smart_ptr<I_FieldEx> get_Field(u16 position) const override;
    void AddField(const smart_ptr<I_FieldEx>& field) override;
    void put_Field(const smart_ptr<I_FieldEx>& field, u16 position) override;
    // The fields behind it move up one place and are told their new positions.
    u16 RemoveFieldAt(u16 position) override;
    u16 RemoveField(const smart_ptr<I_FieldEx>& field) override;
    u16 IndexOf(const smart_ptr<I_FieldEx>& field) const override;
    // Keeps the order of fields that report the same position.
    void SortFields() override;
    HashMap& get_NameMap() override { return mNames; }
    // Grows at every change of the field list (a field added, removed, replaced or moved), so
    // that a caller keeping fields by position can tell that they still stand where they were.
    u32 get_FieldListChanges() const noexcept { return mFieldListChanges; }
    void SetBlank(EChangeKind kind) override;
    // The fields in their order, pseudo-fields first, for the owning table's per-record loops.
    const Array<smart_ptr<I_FieldEx>>& get_Fields() const noexcept { return mFields; }

protected:
    explicit Record_Imp(I_TableEx* table) : mTable(table) {}
    ~Record_Imp() override = default;

    // The position of the first user field.
    u16 get_FirstUserPosition() const;
    const Array<smart_ptr<I_FieldEx>>& FieldsOrAll(const smart_ptr<FieldExList>& fields) const {
        return fields ? *fields : mFields;
    }
    // Runs `read` on `field`. While the table's mark is set, a failure blanks the field
    // instead of passing on.
    template <class Read>
    static void ReadGuarded(I_FieldEx& field, bool guarded, Read read);

    I_TableEx* mTable;  // borrowed
    RecID mRecID = 0;   // 0: no current record
    Array<smart_ptr<I_FieldEx>> mFields;
    HashMap mNames;  // points at the fields and their names; holds no reference
    u32 mFieldListChanges = 0;
};

// The buffer of tables whose fields each keep their own files, and of derived tables, whose
// fields read the original table's.
class Record_Separate final : public Record_Imp {
public:
    explicit Record_Separate(I_TableEx* table) : Record_Imp(table) {}

    void ReadRecord(const smart_ptr<FieldExList>& fields) override;
    void ReadOldValues(const smart_ptr<FieldExList>& fields) override;
    void StoreRecord() override;
    void UndoStore() override;

private:
    ~Record_Separate() override = default;
};

// The buffer of the solid storage kind. No layout of a solid table's record file is settled,
// so there is no record block to move: every field, pseudo-fields included, reads and stores
// its own value.
class Record_Solid final : public Record_Imp {
public:
    explicit Record_Solid(I_TableEx* table) : Record_Imp(table) {}

    void ReadRecord(const smart_ptr<FieldExList>& fields) override;
    void ReadOldValues(const smart_ptr<FieldExList>&) override {}
    void StoreRecord() override;
    void UndoStore() override {}

private:
    ~Record_Solid() override = default;
};

// The buffer of a join result, whose records are the rows of its join storage. Each column
// reads the record of one joined table, the one at the column's join index, for the RecID that
// the current row holds there (a column made like a joined table's field reads that field's
// stored value). A row without a record of that table reads NULL, and a calculated column
// without a join index is computed for the row itself.
//
// A join result is never written through its columns: storing a record is refused.
class Record_Join final : public Record_Imp {
public:
    explicit Record_Join(I_TableEx* table) : Record_Imp(table) {}

    // The rows it reads from, replacing those it had.
    void put_Table(smart_ptr<I_TableStorage_Join> rows);
    // Makes row `rec` the storage's current row as well.
    void put_RecID(RecID rec) override;
    // Without a row to read, every column reads NULL; so does each column of a table whose
    // record in the row is missing or was deleted since the row was made.
    void ReadRecord(const smart_ptr<FieldExList>& fields) override;
    void ReadOldValues(const smart_ptr<FieldExList>& fields) override;
    void StoreRecord() override;
    void UndoStore() override {}

private:
    ~Record_Join() override = default;

    // Each field of `fields` reads through `read` the RecID the current row holds for its
    // table, or is set NULL.
    template <class Read>
    void ReadColumns(const smart_ptr<FieldExList>& fields, Read read);

    smart_ptr<I_TableStorage_Join> mRows;
    std::vector<RecID> mRow;  // the current row's RecIDs, sized once for the rows' width
};

// The record buffer for a table of a storage kind, or null for a kind without one.
smart_ptr<I_Record> CreateRecord(ETableStorageKind storageKind, I_TableEx* table);

}  // namespace kor
