#include "sql/cursor/cursor.h"

#include <algorithm>
#include <typeinfo>

#include "exchange/text/exchange.h"
#include "frame/error_codes.h"
#include "frame/within_memory.h"
#include "kor/database.h"
#include "kshared/base/exact_cast.h"
#include "kshared/text/number_text.h"
#include "search/join/join_table.h"
#include "sql/core/sql_errors.h"
#include "sql/database/sql_database.h"
#include "storage/pages/lock_manager.h"
#include "table/indirect/table_indirect.h"

namespace kor::ksql {

namespace {

// The lock option of a cursor that takes no record locks.
constexpr u32 kNoLockOption = 1;

// A lock word keeps 15 bits of its owner next to the mode: a larger id cannot own a lock.
constexpr u16 kHighestLockOwner = 0x7FFF;

LockMode LockModeOf(u32 lockOption) {
    switch (lockOption) {
        case 2:
            return LockMode::kShared;
        case 3:
            return LockMode::kExclusive;
        default:
            return LockMode::kFree;
    }
}

// A table of the database that exists only for one query's rows: a join result or a table
// made under it. Stored tables, user temporary tables included, are never dropped by a cursor.
bool IsDerived(const I_TableEx& table) {
    const smart_ptr<I_TableStorage> storage = table.get_Storage();
    return storage && storage->get_TableKind() == kTableDerived;
}

// The records that a lock of `result` covers, in ascending order. A selection that holds few of
// the table's records and ascends is handed over as it is, so that locking the rows of a look-up
// makes no set of the table's size; any other result locks every record it shows.
smart_ptr<Set> RecordsToLock(I_TableEx& result) {
    // An ArraySet takes 32 bits a record, a BitSet one bit a record slot.
    constexpr u32 kBitsOfAnItem = 32;
    if (auto* indirect = dynamic_cast<Table_Indirect*>(&result)) {
        const u64 rows = indirect->get_RecordCount();
        if (rows * kBitsOfAnItem < indirect->get_PhysicalRecordCount()) {
            const smart_ptr<ArraySet> selection = indirect->get_Selection();
            const bool ascends =
                selection && std::adjacent_find(selection->begin(), selection->end(),
                                                [](RecID a, RecID b) { return a >= b; }) == selection->end();
            if (ascends) return selection;
        }
    }
    return result.SelectAllRecords();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life

Cursor::Cursor(I_SqlDatabaseEx* database, smart_ptr<I_TableEx> result, u32 firstOption, u32 lockOption, u32 thirdOption,
               EResultStart start)
    : mDatabase(database), mFirstOption(firstOption), mLockOption(lockOption), mThirdOption(thirdOption) {
    put_Result(std::move(result));
    Register();
    // The rows a read-only cursor shows stay unwritable through `get_Table` too.
    if (get_IsReadOnly() && mIndirect != nullptr) mIndirect->MakeReadOnly();
    try {
        if (mLockMode != LockMode::kFree) LockResultRecords();
    } catch (...) {
        // No cursor comes of it: nothing it took stays taken.
        UnlockAll();
        mDatabase->RemoveCursor(this);
        mDatabase->FreeCursorId(mCursorId);
        throw;
    }
    if (mResult && start == EResultStart::kMoveToFirst) mResult->FirstRecord();
}

Cursor::Cursor(I_SqlDatabaseEx* database, u32 firstOption, u32 lockOption, u32 thirdOption)
    : mDatabase(database), mFirstOption(firstOption), mLockOption(lockOption), mThirdOption(thirdOption) {
    Register();
}

void Cursor::Register() {
    if (mDatabase == nullptr) throw xInternalError(kor::err::kNullArgument, "A cursor needs its SQL database");
    if (const smart_ptr<I_DatabaseEx> kernel = query_interface<I_DatabaseEx>(mDatabase))
        mLockManager = kernel->get_LockManager();
    if (mFirstOption == 1 && mLockOption == 3) mLockOption = 2;
    mLockMode = LockModeOf(mLockOption);
    mCursorId = mDatabase->TakeCursorId();
    if (mLockMode != LockMode::kFree && mCursorId > kHighestLockOwner) {
        mDatabase->FreeCursorId(mCursorId);
        throw xInsufficientError(
            kor::err::kOutOfResources,
            "A database holds at most 32767 cursors that lock rows at once: close cursors, or read "
            "without locks.");
    }
    mDatabase->AddCursor(this);
}

Cursor::~Cursor() {
    if (mDatabase != nullptr) {
        UnlockAll();
        mLockManager = nullptr;
        mDatabase->FreeCursorId(mCursorId);
        try {
            ReleaseSourceTables();
        } catch (...) {
            // A table still in use stays in the database; the cursor goes all the same.
        }
        mDatabase->RemoveCursor(this);
        ReleaseResult();
    }
}

u32 Cursor::Release() const noexcept {
    const u32 left = --mRefCount;
    if (left == 0) delete this;
    return left;
}

void* Cursor::QueryInterface(InterfaceID iid) noexcept {
    switch (iid) {
        case I_Unknown::kIID:
            return static_cast<I_Unknown*>(static_cast<I_Cursor*>(this));
        case I_Table::kIID:
            return static_cast<I_Table*>(this);
        case I_Cursor::kIID:
            return static_cast<I_Cursor*>(this);
        case I_ForeignPlugin::kIID:
            return static_cast<I_ForeignPlugin*>(this);
        default:
            return nullptr;
    }
}

void Cursor::put_Result(smart_ptr<I_TableEx> table) {
    mIndirect = ExactCast<Table_Indirect>(table.get());
    // A cast that fails walks the whole class tree: most results are no join, and say so at once.
    mJoin = mIndirect == nullptr && table && typeid(*table) == typeid(Table_Join)
                ? dynamic_cast<Table_Join*>(table.get())
                : nullptr;
    mResult = std::move(table);
}

// A selection or rows of values go with their last reference, and a selection then lets go of
// the table it stood on; a derived table of the database is dropped from it.
void Cursor::ReleaseResult() noexcept {
    const smart_ptr<I_TableEx> result = std::move(mResult);
    mIndirect = nullptr;
    mJoin = nullptr;
    if (!result || mDatabase == nullptr || dynamic_cast<Table_Indirect*>(result.get()) != nullptr) return;
    if (!IsDerived(*result)) return;
    try {
        const smart_ptr<I_Database> database = mDatabase->get_Database();
        if (!database || !database->get_IsOpen()) return;
        result->put_IsBusy(false);
        database->DropTable(smart_ptr<I_Table>(result.get()));
    } catch (...) {
        // Still read by someone else: the database drops it when it closes.
    }
}

// The database closes its cursors before itself: nothing here may keep it from closing. A
// derived table that cannot be dropped yet stays in the database, which drops it as it closes.
void Cursor::Close() {
    UnlockAll();
    mLockManager = nullptr;
    mStatement = nullptr;
    try {
        ReleaseSourceTables();
    } catch (const xException&) {
        // Still read elsewhere; see above.
    }
    ReleaseResult();
    mRowsHolder = nullptr;
    if (mDatabase != nullptr) {
        mDatabase->RemoveCursor(this);
        mDatabase->FreeCursorId(mCursorId);
        mDatabase = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Locks

void Cursor::LockResultRecords() {
    if (mLockCommand || mLockManager == nullptr || !mResult) return;
    if (mIndirect != nullptr) mIndirect->put_LockOwner(mCursorId);
    if (mJoin != nullptr) mJoin->put_LockOwner(mCursorId);
    // An indirect result locks the original's records of its selection, any other table all
    // of its records.
    const smart_ptr<Set> records = RecordsToLock(*mResult);
    if (!records || records->get_IsEmpty()) return;
    auto* table = dynamic_cast<I_RecordTable*>(mResult.get());
    if (table == nullptr) return;
    mLockCommand = make_counted<Locking_Command>(mCursorId);
    mLockCommand->AddItem(mLockMode, table, records.get());
    if (const LockResult conflict = mLockManager->Lock(mLockCommand.get())) {
        mLockCommand = nullptr;
        ThrowLockConflict(*conflict);
    }
}

void Cursor::ThrowLockConflict(const LockConflict& conflict) {
    const auto* table = dynamic_cast<const I_Table*>(conflict.table);
    throw xTableError(kor::err::kRecordLocked, ToUCharPtr(conflict.recID),
                      table != nullptr ? table->get_Name().c_str() : nullptr);
}

void Cursor::UnlockAll() noexcept {
    try {
        if (mLockCommand && mLockManager != nullptr) mLockManager->Unlock(mLockCommand.get());
    } catch (...) {
        // The request's tables are gone with their locks.
    }
    mLockCommand = nullptr;
    if (mAddedLockTable) {
        for (const RecID rec : mAddedLocks) {
            try {
                mAddedLockTable->UnlockRecord(rec, mCursorId);
            } catch (...) {
                // A record deleted since holds no lock.
            }
        }
    }
    mAddedLocks.clear();
    mAddedLockTable = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Record changes

void Cursor::CheckWritable() const {
    RequireOpen();
    if (get_IsReadOnly()) throw xCursorError(err::kCursorReadOnly, ToUCharPtr(mCursorId));
}

RecID Cursor::AddRecord() {
    CheckWritable();
    if (!mResult) return 0;
    const RecID rec = mResult->AddRecord();
    if (rec == 0 || mLockMode == LockMode::kFree) return rec;
    if (const LockResult conflict = mResult->LockRecord(rec, mLockMode, mCursorId)) ThrowLockConflict(*conflict);
    mAddedLockTable = mResult;
    mAddedLocks.push_back(rec);
    return rec;
}

void Cursor::UpdateRecord(RecID rec) {
    CheckWritable();
    if (mResult) mResult->UpdateRecord(rec);
}

void Cursor::DeleteRecord(RecID rec) {
    CheckWritable();
    if (mResult) mResult->DeleteRecord(rec);
}

void Cursor::UpdateRecords(const smart_ptr<Set>& selection) {
    CheckWritable();
    if (mResult) mResult->UpdateRecords(selection);
}

void Cursor::DeleteRecords(const smart_ptr<Set>& selection) {
    CheckWritable();
    if (mResult) mResult->DeleteRecords(selection);
}

void Cursor::Export(u32 kind, const smart_ptr<I_Location>& location,
                    const smart_ptr<const I_PropertyContainer>& options) {
    kor::Export(kind, smart_ptr<I_Table>(this), location, options);
}

u32 Cursor::Import(u32 kind, const smart_ptr<I_Location>& location, const smart_ptr<const I_PropertyContainer>& options,
                   u32 maxRecords) {
    return kor::Import(kind, smart_ptr<I_Table>(this), location, options, maxRecords);
}

// ---------------------------------------------------------------------------------------------
// The cursor's own answers

void Cursor::put_Name(const String& name) {
    if (mResult) mResult->put_Name(name);
}

smart_ptr<I_Database> Cursor::get_Database() const { return mDatabase ? mDatabase->get_Database() : nullptr; }

smart_ptr<I_Field> Cursor::get_Field(const String& name) const { return mResult ? mResult->get_Field(name) : nullptr; }

smart_ptr<I_Field> Cursor::get_Field(u16 position) const { return mResult ? mResult->get_Field(position) : nullptr; }

bool Cursor::IsEOF() const {
    FollowDeletions();
    const u32 count = get_RecordCount();
    return count == 0 || mPosition > count;
}

// ---------------------------------------------------------------------------------------------
// Rows

void Cursor::RequireOpen() const {
    if (mDatabase == nullptr)
        throw xWordedError(err::kCursorNotOpen,
                           u"The cursor is closed, by itself or with its database: run the "
                           u"query again on the open database for its rows.");
}

void Cursor::FollowDeletions() const {
    if (mIndirect != nullptr) mPosition = mIndirect->DropDeletedRows(mPosition);
    if (mJoin != nullptr) mPosition = mJoin->DropDeletedRows(mPosition);
}

bool Cursor::First() {
    RequireOpen();
    FollowDeletions();
    if (!mResult || !mResult->FirstRecord()) return false;
    mPosition = 1;
    return true;
}

bool Cursor::Last() {
    RequireOpen();
    FollowDeletions();
    if (!mResult || !mResult->LastRecord()) return false;
    mPosition = mResult->get_RecordCount();
    return true;
}

bool Cursor::Next() {
    RequireOpen();
    FollowDeletions();
    if (!mResult) return false;
    if (mPosition == 0) return First();
    const u32 count = mResult->get_RecordCount();
    if (mPosition > count) return false;
    if (mPosition == count) {
        mPosition = count + 1;
        return false;
    }
    ++mPosition;
    return mResult->NextRecord();
}

bool Cursor::Prev() {
    RequireOpen();
    FollowDeletions();
    if (!mResult || mPosition == 0) return false;
    if (mPosition > mResult->get_RecordCount()) return Last();
    --mPosition;
    return mResult->PrevRecord();
}

u32 Cursor::get_Position() const {
    FollowDeletions();
    if (mIndirect != nullptr) return mIndirect->get_Position();
    return mResult ? mResult->get_RecID() : 0;
}

bool Cursor::put_Position(u32 position) {
    RequireOpen();
    FollowDeletions();
    bool done = false;
    if (mIndirect != nullptr) {
        // Position 0 would take the rows' buffer off the current row.
        done = position != 0 && mIndirect->GoToPosition(position);
    } else if (mResult && position != 0 && mResult->IsRecordExists(position)) {
        mResult->put_RecID(position);
        done = mResult->get_RecID() == position;
    }
    // A position that is not there leaves the cursor where it was.
    if (done) mPosition = position;
    return done;
}

// The old locks go while their table is still held: the lock request only borrows it.
void Cursor::put_Table(const smart_ptr<I_Table>& table) {
    UnlockAll();
    put_Result(dynamic_pointer_cast<I_TableEx>(table));
    if (mLockMode != LockMode::kFree) LockResultRecords();
}

smart_ptr<ArraySet> Cursor::get_Selection() const {
    if (!mSubCursors.empty() || mIndirect == nullptr) return nullptr;
    return mIndirect->get_Selection();
}

void Cursor::SyncCurrentRecord() {
    if (mIndirect != nullptr) mIndirect->OnCurrentRecordDeleted(mCursorId);
}

// ---------------------------------------------------------------------------------------------
// Statements

u32 Cursor::SetSql(const String& text) {
    mErrorCode = 0;
    mStatement = nullptr;
    mQueryText = String();
    mQueryValues = nullptr;
    UnlockAll();
    ReleaseResult();
    mRowsHolder = nullptr;
    // A closed cursor has no database to run the statement on.
    if (mDatabase == nullptr) return mErrorCode = err::kCursorNotOpen;
    // A statement that memory could not hold is kept as a failure, answered until the next
    // SetSql, never as a query kept.
    try {
        mStatement = WithinMemory(kStatementOutOfMemory, [&] { return ParseFirstStatement(text); });
    } catch (const xException& failure) {
        if (failure.get_ErrorCode() != kor::err::kOutOfResources) throw;
        mStatement = nullptr;
        return mErrorCode = failure.get_ErrorCode();
    }
    if (mStatement) mQueryText = text;
    return mErrorCode;
}

void Cursor::KeepQuery(const String& text, smart_ptr<BoundValues> values) {
    mQueryText = text;
    mQueryValues = std::move(values);
}

u32 Cursor::Requery() {
    if (mErrorCode != 0) return mErrorCode;
    // A closed cursor has no database to run its query on.
    if (mDatabase == nullptr) return mErrorCode = err::kCursorNotOpen;
    try {
        WithinMemory(kStatementOutOfMemory, [&] {
            Rebuild();
            if (mResult) mResult->FirstRecord();
        });
    } catch (const xException& failure) {
        mErrorCode = failure.get_ErrorCode();
    }
    return mErrorCode;
}

void Cursor::Rebuild() {
    RequireOpen();
    auto* database = dynamic_cast<SqlDatabase*>(mDatabase);
    if (mQueryText.isEmpty() || database == nullptr)
        throw xWordedError(kor::err::kFeatureNotSupported,
                           u"This cursor has no query it can run again: only the cursor of a text that is one "
                           u"statement changing no records, or of SetSql, requeries. Run the text again for its "
                           u"rows, or give the cursor its query with SetSql.");
    // The old rows and their locks go first: the new rows may be the same records.
    UnlockAll();
    ReleaseSourceTables();
    mSubCursors.clear();
    ReleaseResult();
    mRowsHolder = nullptr;
    mPosition = 0;
    // Made without locks: the rows' locks are taken under this cursor's id once they are its.
    const smart_ptr<I_Cursor> made =
        database->RunFirstStatement(mQueryText, {mFirstOption, kNoLockOption, mThirdOption}, mQueryValues);
    if (auto* fresh = dynamic_cast<Cursor*>(made.get())) TakeRowsOf(*fresh);
}

void Cursor::TakeRowsOf(Cursor& fresh) {
    put_Result(std::move(fresh.mResult));
    fresh.mIndirect = nullptr;
    fresh.mJoin = nullptr;
    mSourceTables = std::move(fresh.mSourceTables);
    fresh.mSourceTables.clear();
    mSubCursors = std::move(fresh.mSubCursors);
    fresh.mSubCursors.clear();
    mRowsHolder = smart_ptr<Cursor>(&fresh);
    // It holds nothing of the database any more: its id and its place in the list go.
    fresh.Close();
    if (get_IsReadOnly() && mIndirect != nullptr) mIndirect->MakeReadOnly();
    if (mLockMode != LockMode::kFree) LockResultRecords();
}

// ---------------------------------------------------------------------------------------------
// Tables the query made

void Cursor::AddSourceTable(const smart_ptr<I_Table>& table) {
    if (table) mSourceTables.push_back(table);
}

void Cursor::AddSubCursor(const smart_ptr<I_Cursor>& cursor) {
    if (cursor) mSubCursors.push_back(cursor);
}

// From the last to the first: a table made later may stand on one made before it.
void Cursor::ReleaseSourceTables() {
    if (mSourceTables.empty() || mDatabase == nullptr) return;
    const smart_ptr<I_Database> database = mDatabase->get_Database();
    if (!database || !database->get_IsOpen()) return;
    while (!mSourceTables.empty()) {
        const smart_ptr<I_Table> table = mSourceTables.back();
        if (auto* indirect = dynamic_cast<Table_Indirect*>(table.get())) {
            indirect->DropTemporaryOriginal();
        } else if (const smart_ptr<I_TableEx> stored = query_interface<I_TableEx>(table)) {
            if (mIndirect != nullptr && mIndirect->get_Original() == stored.get()) {
                mIndirect->DropTemporaryOriginal();
            } else if (IsDerived(*stored)) {
                stored->put_IsBusy(false);
                database->DropTable(table);
            }
        }
        mSourceTables.pop_back();
    }
}

// ---------------------------------------------------------------------------------------------
// Forwarded to the result table

i32 Cursor::get_ID() const { return mResult ? mResult->get_ID() : 0; }

const String& Cursor::get_Name() const {
    static const String kNoName;
    return mResult ? mResult->get_Name() : kNoName;
}

u64 Cursor::get_Size() const { return mResult ? mResult->get_Size() : 0; }
u16 Cursor::get_FieldCount() const { return mResult ? mResult->get_FieldCount() : 0; }
u32 Cursor::get_RecordCount() const {
    FollowDeletions();
    return mResult ? mResult->get_RecordCount() : 0;
}
u32 Cursor::get_PhysicalRecordCount() const { return mResult ? mResult->get_PhysicalRecordCount() : 0; }
bool Cursor::IsRecordExists(RecID rec) const { return mResult && mResult->IsRecordExists(rec); }
bool Cursor::IsFirstRecord() const { return mResult && mResult->IsFirstRecord(); }
bool Cursor::IsLastRecord() const { return mResult && mResult->IsLastRecord(); }
RecID Cursor::get_RecID() const { return mResult ? mResult->get_RecID() : 0; }

void Cursor::put_RecID(RecID rec) {
    if (mResult) mResult->put_RecID(rec);
}

u64 Cursor::get_OID() const { return mResult ? mResult->get_OID() : 0; }

void Cursor::put_OID(u64 oid) {
    if (mResult) mResult->put_OID(oid);
}

bool Cursor::FirstRecord() { return mResult && mResult->FirstRecord(); }
bool Cursor::LastRecord() { return mResult && mResult->LastRecord(); }
bool Cursor::NextRecord() { return mResult && mResult->NextRecord(); }
bool Cursor::PrevRecord() { return mResult && mResult->PrevRecord(); }

void Cursor::SetBlank(EChangeKind kind) {
    if (mResult) mResult->SetBlank(kind);
}

void Cursor::Flush() {
    if (mResult) mResult->Flush();
}

smart_ptr<BitSet> Cursor::SelectAllRecords() { return mResult ? mResult->SelectAllRecords() : nullptr; }
smart_ptr<BitSet> Cursor::MakeEmptySelection() { return mResult ? mResult->MakeEmptySelection() : nullptr; }

smart_ptr<BitSet> Cursor::SelectAllRecordsExcept(const smart_ptr<BitSet>& records) {
    return mResult ? mResult->SelectAllRecordsExcept(records) : nullptr;
}

smart_ptr<ArraySet> Cursor::Sort(const smart_ptr<Set>& selection, const SortOrder& order) {
    return mResult ? mResult->Sort(selection, order) : nullptr;
}

smart_ptr<ArraySet> Cursor::Sort(const smart_ptr<Set>& selection, const smart_ptr<I_Field>& field, bool ascending) {
    return mResult ? mResult->Sort(selection, field, ascending) : nullptr;
}

u16 Cursor::get_LinkCount() const { return mResult ? mResult->get_LinkCount() : 0; }
smart_ptr<I_Link> Cursor::get_Link(const String& name) const { return mResult ? mResult->get_Link(name) : nullptr; }
smart_ptr<I_Link> Cursor::get_Link(u16 position) const { return mResult ? mResult->get_Link(position) : nullptr; }

LockResult Cursor::LockRecord(RecID rec, LockMode mode, u16 owner) {
    return mResult ? mResult->LockRecord(rec, mode, owner) : std::nullopt;
}

bool Cursor::UnlockRecord(RecID rec, u16 owner) { return mResult && mResult->UnlockRecord(rec, owner); }
LockMode Cursor::get_LockMode(RecID rec) { return mResult ? mResult->get_LockMode(rec) : LockMode::kFree; }
bool Cursor::IsRecordWritable(RecID rec) { return mResult && mResult->IsRecordWritable(rec); }

smart_ptr<Set> Cursor::FindLockedRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner) {
    return mResult ? mResult->FindLockedRecords(selection, mode, owner) : nullptr;
}

LockResult Cursor::LockRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner, bool withSources) {
    return mResult ? mResult->LockRecords(selection, mode, owner, withSources) : std::nullopt;
}

bool Cursor::UnlockRecords(const smart_ptr<Set>& selection, u16 owner, bool withSources) {
    return mResult && mResult->UnlockRecords(selection, owner, withSources);
}

void Cursor::AddLink(const smart_ptr<I_Link>& link) {
    if (mResult) mResult->AddLink(link);
}

void Cursor::RemoveLink(const smart_ptr<I_Link>& link) {
    if (mResult) mResult->RemoveLink(link);
}

void Cursor::RemoveAllLinks() {
    if (mResult) mResult->RemoveAllLinks();
}

}  // namespace kor::ksql
