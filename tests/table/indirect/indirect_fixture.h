/*
 * Sets up the surroundings in which the indirect table is tested. SetUp makes the database double,
 * the original table on it, the fields and last the indirect table over the original. A test then
 * adds rows with Fill, columns with Column and a row order with Order, and reads the outcome with
 * Result and Stored. Flags on the original make its writes and locks fail on demand.
 */
#pragma once

// An indirect table over a table of the engine in RAM volumes, with the fields a and b, both
// indexed, and c. The original table records the set writes, set locks and sorts that reach
// it, and may refuse its set locks; its set deletes delete record by record and
// its sorts run the table sorter. Columns are stand-ins for mirror fields: each keeps its own
// current value and reads, and is written through, the stored values of its source field.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "expressions/enode_base.h"
#include "frame/hash_map.h"
#include "kor/link.h"
#include "kor/view.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/array_set.h"
#include "kshared/values/value.h"
#include "support/code_of.h"
#include "support/doubles/stub_database_ex.h"
#include "table/indirect/table_indirect.h"
#include "table/support/table_doubles.h"

namespace kor::test {

// Gives tables just enough of a database to live in: lookups of tables, links and views find
// nothing, and index registration is ignored. A test sets `open` and reads `dropped`.
class IndirectDatabase final : public Unknown_Over<Stub_DatabaseEx, I_Database, I_DatabaseEx> {
public:
    IndirectDatabase() : mStorage(new RamDatabaseStorage) {}
    smart_ptr<I_DatabaseStorage> get_Storage() const override { return mStorage; }
    bool get_IsOpen() const override { return open; }
    void put_LastRecID(RecID) override {}
    HashMap* get_TableNames() override { return &mNames; }
    smart_ptr<I_Table> get_Table(const String&) const override { return nullptr; }
    smart_ptr<I_Link> get_Link(const String&) const override { return nullptr; }
    smart_ptr<I_View> get_View(const String&) const override { return nullptr; }
    void RegisterIndex(const smart_ptr<I_Index>&) override {}
    void UnregisterIndex(const smart_ptr<I_Index>&) override {}
    void DropTable(const smart_ptr<I_Table>& table) override {
        // A busy table is refused, so a drop is noted only if the indirect table has released its
        // original first.
        if (auto* ex = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kIID)); ex && ex->get_IsBusy())
            throw xTableError(0x70508, table->get_Name());
        // Only the name is noted; the table object lives on and can still be asked whether it is
        // busy.
        dropped.push_back(table->get_Name().toUTF8());
    }

    bool open = true;
    std::vector<std::string> dropped;

private:
    smart_ptr<I_DatabaseStorage> mStorage;
    HashMap mNames;
};

std::string SetText(const Set& set);

// A real engine table whose single-record writes pass through to the base class unless refused.
// Those leave no line in `calls`; the set-wide calls do.
class RecordingTable final : public Table {
public:
    static smart_ptr<RecordingTable> Make(I_DatabaseEx* database, const char* name, i32 id,
                                          ETableKind kind = kTablePersistent) {
        smart_ptr<RecordingTable> table(new RecordingTable(database, String(name), id));
        // Init is given the kind and storage type before the storage is fetched and created, so
        // the returned table is ready for fields and records.
        table->Init(kind, kStorageDefault, kTableStorageSeparate);
        table->get_Storage()->Create();
        return table;
    }

    RecID AddRecord() override {
        // Refused before the base class runs, so no record is added.
        if (refuseAdd) throw xConstraintError(0x23503, String("refused"));
        return Table::AddRecord();
    }
    void UpdateRecord(RecID rec) override {
        if (refuseUpdates) throw xConstraintError(0x23503, String("refused"));
        Table::UpdateRecord(rec);
    }
    void UpdateRecords(const smart_ptr<Set>& records) override;
    void DeleteRecords(const smart_ptr<Set>& records) override;
    smart_ptr<ArraySet> Sort(const smart_ptr<Set>& selection, const SortOrder& order) override;
    using Table::Sort;
    bool UnlockRecord(RecID rec, u16 owner) override;
    smart_ptr<Set> FindLockedRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner) override;
    LockResult LockRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner, bool withSources) override;
    bool UnlockRecords(const smart_ptr<Set>& selection, u16 owner, bool withSources) override;

    bool refuseAdd = false;
    // Stops single and set-wide updates alike; adding has its own flag.
    bool refuseUpdates = false;
    // Set locks answer a conflict at this RecID; 0 lets them pass.
    RecID refuseLockAt = 0;
    // Lines stand in call order and are not cleared between operations, so a test compares the
    // whole history since the table was made.
    std::vector<std::string> calls;

private:
    using Table::Table;
};

// A column over the stored values of `source`, or, without a source, a computed column of
// `table` that computes nothing.
class TestColumn final : public Unknown_Over<Stub_FieldEx, I_Field, I_FieldEx> {
public:
    TestColumn(smart_ptr<I_FieldEx> source, I_TableEx* table, const String& name)
        : mSource(std::move(source)), mTable(table), mName(name) {
        // The clone gives the column a buffer of the source's type, so two columns over one field
        // can hold different values. A computed column has no value at all and get_Value returns
        // null for it, so put_Value needs a column with a source.
        mValue = mSource ? mSource->get_Value()->Clone(false) : nullptr;
    }

    const String& get_Name() const override { return mName; }
    VALUE_TYPE get_Type() const override { return mSource ? mSource->get_Type() : kTypeLong; }
    bool get_IsMethod() const override { return !mSource; }
    bool get_Indexed() const override { return mSource && mSource->get_Indexed(); }
    smart_ptr<I_FldStorage> get_Storage() const override { return mSource ? mSource->get_Storage() : nullptr; }
    smart_ptr<I_FieldEx> get_StorageField() const override {
        // A computed column is its own storage field. The cast is needed because the getter is
        // const but hands out a pointer that allows changes.
        return mSource ? mSource : smart_ptr<I_FieldEx>(const_cast<TestColumn*>(this));
    }
    smart_ptr<I_TableEx> get_TableEx() const override { return smart_ptr<I_TableEx>(mTable); }
    u32 get_JoinColumnIndex() const override { return 0; }
    u16 get_Position() const override { return mPosition; }
    void put_Position(u16 position) override { mPosition = position; }

    smart_ptr<I_Value> get_Value() const override { return mValue; }
    void put_Value(const smart_ptr<I_Value>& value) override {
        mValue->Assign(*value);
        mChanged = true;
    }
    smart_ptr<I_Value> get_ValueForChange(EChangeKind) override {
        // Marked as soon as the value is handed out, so a caller that takes it and writes nothing
        // still counts as having changed the column.
        mChanged = true;
        return mValue;
    }
    bool get_IsChanged() const override { return mChanged; }
    bool put_IsChanged(bool changed) override {
        mChanged = changed;
        return true;
    }
    void ReadRecord(RecID rec) override {
        ++reads;
        // Reads into the column's own buffer, which leaves the source field's current value alone.
        // The changed mark is not cleared here.
        if (mSource) mSource->ReadRecValue(rec, mValue);
    }
    void ResetValue(EChangeKind) override {}

    // Counts every ReadRecord call, also those on computed columns, which load nothing.
    int reads = 0;

private:
    smart_ptr<I_FieldEx> mSource;
    // Not counted: the table's record holds the column, and a counted pointer back would keep both
    // alive.
    I_TableEx* mTable;
    String mName;
    smart_ptr<I_Value> mValue;
    u16 mPosition = 0;
    bool mChanged = false;
};

// A condition that holds for the records of a set.
class HoldsFor final : public ENode {
public:
    explicit HoldsFor(std::set<RecID> records) : ENode(kNodeFunction), mRecords(std::move(records)) {}
    i32 get_Long(RecID rec) override {
        // The answer is never NULL; a record outside the set gives 0.
        mIsNull = false;
        return mRecords.count(rec) ? 1 : 0;
    }

private:
    std::set<RecID> mRecords;
};

class IndirectTest : public testing::Test {
protected:
    void SetUp() override {
        database = new IndirectDatabase;
        original = RecordingTable::Make(database.get(), "people", 3);
        a = original->AddFieldEx(String("a"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
        b = original->AddFieldEx(String("b"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
        c = original->AddFieldEx(String("c"), kTypeLong, kFieldNullable, nullptr);
        indirect = Table_Indirect::Make(original, String("result"), 0, kTableStorageArraySet, nullptr);
    }
    void TearDown() override {
        // The indirect table goes first because it keeps its original busy while it lives.
        indirect = nullptr;
        original = nullptr;
    }

    // Adds records of (a, b) to the original and selects all of them.
    void Fill(const std::vector<std::pair<i32, i32>>& rows) {
        for (const auto& [x, y] : rows) {
            // In an empty table the rows become records 1, 2 and so on, in the order given. Field
            // c is not set.
            a->get_ValueForChange(kKeepOldValue)->put_Long(x);
            b->get_ValueForChange(kKeepOldValue)->put_Long(y);
            original->AddRecord();
        }
        indirect->AttachSelection(nullptr);
    }
    smart_ptr<TestColumn> Column(const smart_ptr<I_FieldEx>& source, const char* name = nullptr) {
        smart_ptr<TestColumn> column(new TestColumn(source, indirect.get(),
                                                    name     ? String(name)
                                                    : source ? source->get_Name()
                                                             : String("x")));
        indirect->get_Record()->AddField(column);
        // Set after the column is added, so the count is its position from 1: the first column
        // gets 1.
        column->put_Position(indirect->get_Record()->get_FieldCount());
        return column;
    }
    // The selection, in result order.
    std::vector<RecID> Result() const {
        smart_ptr<ArraySet> records = indirect->get_Selection();
        // No selection and an empty one both give an empty list.
        return records ? records->items() : std::vector<RecID>{};
    }
    void Order(const std::vector<RecID>& recs) {
        smart_ptr<ArraySet> records(new ArraySet);
        for (RecID r : recs) records->Append(r);
        // Replaces the rows directly in the storage, without a sort or a move to a record. The
        // cast throws std::bad_cast if the storage is of another kind.
        dynamic_cast<TableStorage_Indirect&>(*indirect->get_Storage()).put_ArraySet(records);
    }
    i32 Stored(const smart_ptr<I_FieldEx>& field, RecID rec) {
        // Reads into a clone, so checking a stored value disturbs neither the field's current
        // value nor a pending change.
        smart_ptr<I_Value> value = field->get_Value()->Clone(false);
        field->ReadRecValue(rec, value);
        return value->get_Long();
    }
    // Declared before the tables so that it is destroyed after them, since they are given a plain
    // pointer to it.
    smart_ptr<IndirectDatabase> database;
    smart_ptr<RecordingTable> original;
    smart_ptr<I_FieldEx> a, b, c;  // c is not indexed
    smart_ptr<Table_Indirect> indirect;
};

}  // namespace kor::test
