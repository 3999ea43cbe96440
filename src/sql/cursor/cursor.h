#pragma once

#include <vector>

#include "kor/sql.h"
#include "kshared/base/foreign_plugin.h"
#include "kshared/sets/bit_set.h"
#include "sql/core/sql_node.h"
#include "storage/pages/locking_command.h"

namespace kor {
class LockManager;
class Table_Indirect;
class Table_Join;
}  // namespace kor

namespace kor::ksql {

// The rows of one query as the host and the statement nodes see them: a table in front of the
// query's result table, with a row position of its own, the call's lock option and the derived
// tables the query built for it. Whatever a table can do beyond that is the result table's.
//
// Row position: 0 before the first row, 1 to n on a row, n + 1 past the last one; the
// table-level moves (`FirstRecord` ...) move the result table and leave it alone.
//
// Lock options: 1 writable without record locks, 2 read-only with shared locks, 3 writable
// with exclusive locks; a first option of 1 turns 3 into 2. The locks are taken on the result's
// rows at construction and on every record the cursor adds, under the cursor id as owner, and
// every one of them is given back by `SetSql`, `put_Table`, `Close` and destruction.
//
// Registration: the cursor takes an id from its SQL database and joins its list of open
// cursors; the database closes it when it closes. Neither holds a reference to the other.
//
// Closing drops only what was made for the query: the derived tables listed as source tables,
// and a result table that is no stored table. A stored table behind `TABLE t` keeps its rows.
class Cursor : public I_Cursor, public ForeignPlugin_imp {
public:
    // Where the result table stands when the cursor takes it: a query that has just read its
    // first row spares the cursor a second read of it.
    enum class EResultStart { kMoveToFirst, kStandsOnFirst };

    Cursor(I_SqlDatabaseEx* database, smart_ptr<I_TableEx> result, u32 firstOption, u32 lockOption, u32 thirdOption,
           EResultStart start = EResultStart::kMoveToFirst);
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // ---- I_Unknown
    u32 AddRef() const noexcept override { return ++mRefCount; }
    u32 Release() const noexcept override;
    // I_Table, I_Cursor and I_ForeignPlugin; a cursor is no stored table, so not I_TableEx.
    void* QueryInterface(InterfaceID iid) noexcept override;

    // ---- I_Table: what the cursor answers itself
    void put_Name(const String& name) override;
    smart_ptr<I_Database> get_Database() const override;
    bool get_IsSystem() const override { return false; }
    bool get_IsTemporary() const override { return true; }
    smart_ptr<I_Field> get_Field(const String& name) const override;
    smart_ptr<I_Field> get_Field(u16 position) const override;
    // A cursor changes no structure: no field is added, dropped or retyped.
    smart_ptr<I_Field> AddField(const String&, VALUE_TYPE, u16, const smart_ptr<I_PropertyContainer>&) override {
        return nullptr;
    }
    void DropField(const smart_ptr<I_Field>&) override {}
    smart_ptr<I_Field> ChangeFieldType(const smart_ptr<I_Field>& field, VALUE_TYPE, u16,
                                       const smart_ptr<I_PropertyContainer>&) override {
        return field;
    }
    bool get_IndexMaintenance() const override { return true; }
    void put_IndexMaintenance(bool) override {}
    // The writes refuse on a read-only cursor with 0x56500 and reach nothing.
    RecID AddRecord() override;
    void UpdateRecord(RecID rec) override;
    void DeleteRecord(RecID rec) override;
    void UpdateRecords(const smart_ptr<Set>& selection) override;
    void DeleteRecords(const smart_ptr<Set>& selection) override;
    void Compact() override {}
    void Defragment() override {}
    void Reindex() override {}
    bool Diagnose(I_OStream*, u32) override { return true; }
    void Dump(const smart_ptr<I_Location>&, EDumpKind, EDumpData, bool, ELineEnd, const char*) override {}
    void LoadDump(const smart_ptr<I_Location>&, EDumpKind, const char*) override {}
    void Export(u32 kind, const smart_ptr<I_Location>& location,
                const smart_ptr<const I_PropertyContainer>& options) override;
    u32 Import(u32 kind, const smart_ptr<I_Location>& location, const smart_ptr<const I_PropertyContainer>& options,
               u32 maxRecords) override;

    // ---- I_Table: the result table's answers
    i32 get_ID() const override;
    const String& get_Name() const override;
    u64 get_Size() const override;
    u16 get_FieldCount() const override;
    u32 get_RecordCount() const override;
    u32 get_PhysicalRecordCount() const override;
    bool IsRecordExists(RecID rec) const override;
    bool IsFirstRecord() const override;
    bool IsLastRecord() const override;
    RecID get_RecID() const override;
    void put_RecID(RecID rec) override;
    u64 get_OID() const override;
    void put_OID(u64 oid) override;
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;
    void SetBlank(EChangeKind kind) override;
    void Flush() override;
    smart_ptr<BitSet> SelectAllRecords() override;
    smart_ptr<BitSet> MakeEmptySelection() override;
    smart_ptr<BitSet> SelectAllRecordsExcept(const smart_ptr<BitSet>& records) override;
    smart_ptr<ArraySet> Sort(const smart_ptr<Set>& selection, const SortOrder& order) override;
    smart_ptr<ArraySet> Sort(const smart_ptr<Set>& selection, const smart_ptr<I_Field>& field, bool ascending) override;
    u16 get_LinkCount() const override;
    smart_ptr<I_Link> get_Link(const String& name) const override;
    smart_ptr<I_Link> get_Link(u16 position) const override;
    LockResult LockRecord(RecID rec, LockMode mode, u16 owner) override;
    bool UnlockRecord(RecID rec, u16 owner) override;
    LockMode get_LockMode(RecID rec) override;
    bool IsRecordWritable(RecID rec) override;
    smart_ptr<Set> FindLockedRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner) override;
    LockResult LockRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner, bool withSources) override;
    bool UnlockRecords(const smart_ptr<Set>& selection, u16 owner, bool withSources) override;

    // ---- I_Cursor
    bool get_IsReadOnly() const override { return mLockOption == 2; }
    bool get_Reserved1() const override { return false; }
    bool get_Reserved2() const override { return false; }
    bool get_Reserved3() const override { return false; }
    u32 get_ErrorCode() const override { return mErrorCode; }
    smart_ptr<I_TableEx> get_Table() const override { return mResult; }
    // Binds the cursor to another table: the locks of the old rows are given back and the new
    // rows locked. A table that is no stored table (another cursor) leaves it without one.
    void put_Table(const smart_ptr<I_Table>& table) override;
    bool First() override;
    bool Last() override;
    bool Next() override;
    bool Prev() override;
    // Keeps the first statement of `text` unrun, in place of the rows, as the cursor's query;
    // the id stays. A text that does not parse throws 0x71000 and leaves no statement. A closed
    // cursor keeps nothing and answers 0x56502.
    u32 SetSql(const String& text) override;
    // `Rebuild`, then stands on the first row; the first failure is kept and answered again
    // until `SetSql`.
    u32 Requery() override;
    u32 get_Position() const override;
    bool put_Position(u32 position) override;
    void AddSourceTable(const smart_ptr<I_Table>& table) override;
    void AddSubCursor(const smart_ptr<I_Cursor>& cursor) override;
    void SyncCurrentRecord() override;
    void Reserved4(u32, u32) override {}
    smart_ptr<ArraySet> get_Selection() const override;
    void AddLink(const smart_ptr<I_Link>& link) override;
    void RemoveLink(const smart_ptr<I_Link>& link) override;
    void RemoveAllLinks() override;
    // Runs the cursor's query again and shows the rows it makes now, as a new cursor of the
    // query would. A cursor without a query it can run again throws 0x0A000 and keeps its
    // rows; a query that fails leaves it without rows.
    void Rebuild() override;
    void ReleaseSourceTables() override;
    void Close() override;
    bool IsEOF() const override;
    bool IsBOF() const override { return mPosition == 0; }

    u16 get_CursorId() const noexcept { return mCursorId; }
    const smart_ptr<I_SqlNode>& get_Statement() const noexcept { return mStatement; }
    // The text whose first statement made the rows, and its bound values, for `Rebuild`.
    void KeepQuery(const String& text, smart_ptr<BoundValues> values);

protected:
    // Without a result table: the subclass makes its own and hands it to `put_Result`.
    Cursor(I_SqlDatabaseEx* database, u32 firstOption, u32 lockOption, u32 thirdOption);
    ~Cursor() override;

    // Replaces the result table without touching locks.
    void put_Result(smart_ptr<I_TableEx> table);

private:
    // Moving a cursor that was closed, itself or with its database, is refused.
    void RequireOpen() const;
    // Rows whose records were deleted since, by any road, leave the result before the cursor
    // moves or counts: it then stands on the row that took the current one's place.
    void FollowDeletions() const;
    // The id, the lock mode and the registration; gives the id back when it throws.
    void Register();
    void CheckWritable() const;
    // The rows of the result under one lock request; 0x70505 when another owner holds one.
    void LockResultRecords();
    // Every lock the cursor holds: its request and the records it added.
    void UnlockAll() noexcept;
    [[noreturn]] static void ThrowLockConflict(const LockConflict& conflict);
    // Lets go of the result table; a stored table stays as it is.
    void ReleaseResult() noexcept;
    // Takes over the rows of a cursor made by the same query, and their locks under its own id.
    void TakeRowsOf(Cursor& fresh);

    mutable u32 mRefCount = 0;
    I_SqlDatabaseEx* mDatabase;  // borrowed; null once closed
    u16 mCursorId = 0;
    u32 mErrorCode = 0;
    u32 mFirstOption;
    u32 mLockOption;
    u32 mThirdOption;
    LockManager* mLockManager = nullptr;  // the database's; null once closed
    smart_ptr<Locking_Command> mLockCommand;
    // The records `AddRecord` locked one by one, in the table that then was the result.
    smart_ptr<I_TableEx> mAddedLockTable;
    std::vector<RecID> mAddedLocks;
    LockMode mLockMode = LockMode::kFree;
    smart_ptr<I_SqlNode> mStatement;
    // Empty when the rows came another way than by running a text.
    String mQueryText;
    smart_ptr<BoundValues> mQueryValues;
    // The closed cursor whose rows the result table reads (a value table's): it goes after it.
    smart_ptr<Cursor> mRowsHolder;
    smart_ptr<I_TableEx> mResult;
    Table_Indirect* mIndirect = nullptr;  // mResult seen as an indirect table, or null
    Table_Join* mJoin = nullptr;          // mResult seen as a join result, or null
    mutable u32 mPosition = 0;
    std::vector<smart_ptr<I_Table>> mSourceTables;
    std::vector<smart_ptr<I_Cursor>> mSubCursors;
};

}  // namespace kor::ksql
