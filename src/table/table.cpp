#include "table/table.h"

#include <algorithm>

#include "database/storage/db_storage.h"
#include "exchange/text/exchange.h"
#include "fields/calculated/stored_texts.h"
#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "fields/fld_storage.h"
#include "frame/error_codes.h"
#include "frame/hash_map.h"
#include "frame/identifier.h"
#include "frame/names/name_checks.h"
#include "frame/within_memory.h"
#include "kor/database.h"
#include "kor/link.h"
#include "kor/storages.h"
#include "kor/trigger.h"
#include "kshared/base/exception.h"
#include "storage/pages/lock_file.h"
#include "table/index_upkeep.h"
#include "table/record_buffer.h"
#include "table/table_storage.h"

namespace kor {

namespace {

template <class Interface>
Interface* As(I_Unknown* object) {
    return object != nullptr ? static_cast<Interface*>(object->QueryInterface(Interface::kIID)) : nullptr;
}

}  // namespace

Table::Table(I_DatabaseEx* database) : Table(database, String(), 0) {}

Table::Table(I_DatabaseEx* database, const String& name, i32 id)
    : Unknown_Over(As<I_SchemaStorable>(database), As<I_Localizable>(database) != nullptr),
      mDatabase(database),
      mName(name),
      mID(id) {
    // The table inherits every setting that it does not set itself.
    if (I_Localizable* settings = As<I_Localizable>(database)) put_Parent(settings, true);
    // A temporary table, and every table of a database in memory, keeps no row of its own,
    // so that nothing of it outlives the session in the schema.
    if (id < 0) put_IsUnstored(true);
}

smart_ptr<Table> Table::MakeBlank(I_DatabaseEx* database) { return smart_ptr<Table>(new Table(database)); }

smart_ptr<Table> Table::Make(I_DatabaseEx* database, const String& name, i32 id, ETableKind kind,
                             EStorageType storageType, ETableStorageKind storageKind) {
    // Counted before its set-up, which hands the table to its storage, buffer and fields.
    smart_ptr<Table> table(new Table(database, name, id));
    table->Init(kind, storageType, storageKind);
    return table;
}

void Table::Init(ETableKind kind, EStorageType storageType, ETableStorageKind storageKind, EPseudoFields pseudo) {
    put_IsStatic(mDatabase != nullptr && !mDatabase->get_IsOpen());
    mStorage = CreateTableStorage(this, kind, storageType, storageKind);
    mRecord = CreateRecord(storageKind, this);
    mRecordBuffer = dynamic_cast<Record_Imp*>(mRecord.get());
    if (kind != kTableDerived && pseudo == EPseudoFields::kNow) AddPseudoFields();
}

void Table::AddPseudoFields() {
    if (!mRecord || mPseudoFieldCount != 0) return;
    AddPseudoField("RecID", kTypeRecID);
    AddPseudoField("OID", kTypeOID);
}

Table::~Table() {
    for (RecordWatcher* watcher : mRecordWatchers) watcher->OnWatchedTableGone();
    RemoveAllGoods();
    ReleaseConstraints();
    if (mRecord) Field_Imp::MarkTableGone(*mRecord);
}

void Table::RemoveRecordWatcher(RecordWatcher* watcher) {
    const auto found = std::find(mRecordWatchers.begin(), mRecordWatchers.end(), watcher);
    if (found != mRecordWatchers.end()) mRecordWatchers.erase(found);
}

void Table::AddPseudoField(const char* name, VALUE_TYPE type) {
    // The count stands before the field comes, so that the field is never a user field.
    ++mPseudoFieldCount;
    smart_ptr<I_FieldEx> field = CreateTableField(this, String(name), type, 0, nullptr);
    if (auto* storable = static_cast<I_SchemaStorable*>(field->QueryInterface(I_SchemaStorable::kIID)))
        storable->put_IsUnstored(true);
}

// ---------------------------------------------------------------------------------------------
// Identity

void Table::put_Name(const String& name) {
    if (name.caseCompare(mName) == 0) return;  // a change of letter case alone is not applied
    const bool stored = get_CanWriteProperty() && !get_IsTemporary() && get_ItemRecID() != 0;
    // A name the schema keeps is one that SQL and the lookups can name again.
    if (stored && !IsValidIdentifier(name)) throw xTableError(err::kInvalidTableName, name);
    if (mDatabase != nullptr) CheckTableNameIsUnique(*mDatabase, name);
    const StoredTexts texts(*this);
    HashMap* names = mDatabase != nullptr ? mDatabase->get_TableNames() : nullptr;
    const String old = mName;
    mName = name;
    if (names != nullptr) names->Rename(old, mName, static_cast<I_Table*>(this));
    try {
        texts.CheckStillCompile();
        if (stored) get_Schema()->put_Property(this, table_property::kName, name);
    } catch (...) {
        const String refused = mName;
        mName = old;
        if (names != nullptr) names->Rename(refused, mName, static_cast<I_Table*>(this));
        throw;
    }
}

smart_ptr<I_Database> Table::get_Database() const { return smart_ptr<I_Database>(mDatabase); }
smart_ptr<I_DatabaseEx> Table::get_DatabaseEx() const { return smart_ptr<I_DatabaseEx>(mDatabase); }
bool Table::get_IsSystem() const { return mStorage && mStorage->get_IsSystem(); }
u64 Table::get_Size() const { return mStorage ? mStorage->get_Size() : 0; }

void Table::DetachFromDatabase() {
    // The database's locale settings go with it: the table and the fields that inherit them
    // take defaults, quietly, since no record of theirs is read or written again through them.
    LeaveParentQuietly(false);
    for (u16 i = 1; i <= get_FieldCount(); ++i)
        if (const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(get_Field(i).get()))
            if (auto* storage = FldStorage::Of(field->get_Storage().get());
                storage != nullptr && mStorage && storage->get_TableStorage() == mStorage.get())
                storage->ForgetTableStorage();
    mStorage = nullptr;
    mDatabase = nullptr;
    ClearChildren();
    // The owner is the database's schema part, which may go before the table does.
    put_Owner(nullptr);
    put_Schema(nullptr);
}

void Table::put_IsBusy(bool busy) {
    if (busy)
        ++mBusy;
    else if (mBusy != 0)
        --mBusy;
}

// ---------------------------------------------------------------------------------------------
// Fields

u16 Table::get_FieldCount() const { return mRecord ? u16(mRecord->get_FieldCount() - mPseudoFieldCount) : 0; }

smart_ptr<I_Field> Table::get_Field(const String& name) const { return get_FieldEx(name); }
smart_ptr<I_Field> Table::get_Field(u16 position) const { return get_FieldEx(position); }

smart_ptr<I_FieldEx> Table::get_FieldEx(const String& name) const {
    return mRecord ? mRecord->get_Field(name) : nullptr;
}

smart_ptr<I_FieldEx> Table::get_FieldEx(u16 position) const {
    const u16 at = u16(position + mPseudoFieldCount);
    if (!mRecord || at <= mPseudoFieldCount) return nullptr;
    return mRecord->get_Field(at);
}

// A field's ID keys its files. The counter goes up to the last ID below the one of a detached
// field; from there on the lowest ID that no field holds is taken again (the files of a
// dropped field went with it), so that a table changed that often in one session never gives a
// new field the files of another.
u16 Table::get_NextFieldID() {
    if (mNextFieldID != 0 && mNextFieldID < kDetachedFieldID) return mNextFieldID++;
    // The fields and the kept IDs hold distinct IDs: when they are as many as there are, no
    // search can find one free.
    if (mRecord && mRecord->get_FieldCount() + mKeptFieldIDs.size() >= kDetachedFieldID - 1u)
        throw xFeatureError(err::kFeatureNotSupported,
                            "a table of more than 65534 fields, RecID and OID among them; split its columns over "
                            "tables that share a key");
    mNextFieldID = kDetachedFieldID;
    // One pass marks the IDs that the fields, pseudo-fields too, hold or keep for their files,
    // so that the search costs what the table holds, however many of the IDs are taken.
    std::vector<bool> taken(kDetachedFieldID, false);
    for (const u16 kept : mKeptFieldIDs)
        if (kept < kDetachedFieldID) taken[kept] = true;
    if (mRecord)
        for (u32 p = 1, n = mRecord->get_FieldCount(); p <= n; ++p)
            if (smart_ptr<I_FieldEx> field = mRecord->get_Field(u16(p)); field && field->get_ID() < kDetachedFieldID)
                taken[field->get_ID()] = true;
    for (u16 id = 1; id < kDetachedFieldID; ++id)
        if (!taken[id]) return id;
    throw xInternalError(err::kInvalidParameter, "A table whose every field ID is taken");
}

smart_ptr<I_Field> Table::get_FieldByID(u16 id) const {
    const u16 count = get_FieldCount();
    for (u16 p = 1; p <= count; ++p)
        if (smart_ptr<I_FieldEx> field = get_FieldEx(p); field && field->get_ID() == id) return field;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Records and the current record

u32 Table::get_RecordCount() const { return mStorage ? mStorage->get_RecordCount() : 0; }
u32 Table::get_PhysicalRecordCount() const { return mStorage ? mStorage->get_PhysicalRecordCount() : 0; }
bool Table::IsRecordExists(RecID rec) const { return mStorage && mStorage->IsRecordExists(rec); }
RecID Table::get_RecID() const { return mRecord ? mRecord->get_RecID() : 0; }

bool Table::IsFirstRecord() const {
    if (get_RecordCount() == 0) return true;
    return get_RecID() == mStorage->FirstRecord();
}

bool Table::IsLastRecord() const {
    if (get_RecordCount() == 0) return true;
    return get_RecID() == mStorage->LastRecord();
}

u64 Table::get_OID() const { return (u64(u32(mID)) << 32) | get_RecID(); }

void Table::put_OID(u64) {
    if (mRecord) mRecord->put_RecID(0);
}

void Table::ReadRecord(const smart_ptr<BitSet>& fields) {
    if (!fields) {
        mRecord->ReadRecord(nullptr);
        return;
    }
    // A read that starts while another one is under way (a field's read reaching back into
    // this table) gets a list of its own.
    const bool reuse = !mPartialReadBusy;
    if (reuse && !mPartialRead) mPartialRead = new FieldExList;
    const smart_ptr<FieldExList> list = reuse ? mPartialRead : smart_ptr<FieldExList>(new FieldExList);
    struct Done {
        Table& table;
        FieldExList& list;
        bool reused;
        ~Done() {
            list.MakeEmpty();
            if (reused) table.mPartialReadBusy = false;
        }
    } done{*this, *list, reuse};
    mPartialReadBusy = true;
    fields->ForEach_1_Bit([&](RecID p) {
        if (smart_ptr<I_FieldEx> field = get_FieldEx(u16(p))) list->AddItem(field);
    });
    mRecord->ReadRecord(list);
}

void Table::put_RecID(RecID rec, const smart_ptr<BitSet>& fields) {
    if (rec == 0) {
        mRecord->put_RecID(0);
        return;
    }
    // A table that its database let go of holds no record.
    if (!mStorage || !mStorage->GoToRecord(rec)) throw xTableError(err::kRecordNotFound, RecIDText(rec), mName);
    mRecord->put_RecID(rec);
    ReadRecord(fields);
}

void Table::GoToRecord(RecID rec) { put_RecID(rec, nullptr); }

bool Table::MoveTo(RecID rec, const smart_ptr<BitSet>& fields) {
    if (rec == 0) return false;
    mRecord->put_RecID(rec);
    ReadRecord(fields);
    return true;
}

bool Table::FirstRecord(const smart_ptr<BitSet>& fields) {
    if (get_RecordCount() == 0) {
        mRecord->put_RecID(0);
        return false;
    }
    return MoveTo(mStorage->FirstRecord(), fields);
}

bool Table::LastRecord(const smart_ptr<BitSet>& fields) {
    if (get_RecordCount() == 0) {
        mRecord->put_RecID(0);
        return false;
    }
    return MoveTo(mStorage->LastRecord(), fields);
}

bool Table::NextRecord(const smart_ptr<BitSet>& fields) {
    const RecID current = get_RecID();
    if (!mStorage || current == 0 || current >= get_PhysicalRecordCount()) return false;
    // The storage's cursor follows the buffer: a write may have moved it elsewhere.
    mStorage->GoToRecord(current);
    return MoveTo(mStorage->NextRecord(), fields);
}

bool Table::PrevRecord(const smart_ptr<BitSet>& fields) {
    const RecID current = get_RecID();
    if (!mStorage || current <= 1) return false;
    mStorage->GoToRecord(current);
    return MoveTo(mStorage->PrevRecord(), fields);
}

void Table::SetBlank(EChangeKind kind) {
    if (mRecord) mRecord->SetBlank(kind);
}

void Table::Flush() {
    if (mStorage) mStorage->Flush();
    if (mDatabase == nullptr) return;
    if (auto* storage = dynamic_cast<DbStorage*>(mDatabase->get_Storage().get())) storage->FlushVolumes();
}

smart_ptr<BitSet> Table::SelectAllRecords() {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        CheckAttached();
        return mStorage->SelectAllRecords();
    });
}

smart_ptr<BitSet> Table::MakeEmptySelection() {
    return WithinMemory(kSearchOutOfMemory,
                        [&]() -> smart_ptr<BitSet> { return new BitSet(get_PhysicalRecordCount()); });
}

smart_ptr<BitSet> Table::SelectAllRecordsExcept(const smart_ptr<BitSet>& records) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        smart_ptr<BitSet> all = SelectAllRecords();
        if (all && records) all->Difference(*records);
        return all;
    });
}

// ---------------------------------------------------------------------------------------------
// Index maintenance

void Table::put_IndexMaintenance(bool maintain) {
    if (maintain == mIndexMaintenance) return;
    CheckAttached();
    mIndexMaintenance = maintain;
    const u16 count = get_FieldCount();
    for (u16 p = 1; p <= count; ++p) {
        smart_ptr<I_FieldEx> field = get_FieldEx(p);
        if (!field || !field->get_Indexed() || field->get_Unique()) continue;
        smart_ptr<I_FldStorage> storage = field->get_Storage();
        if (!storage) continue;
        if (maintain)
            field->Reindex();
        else
            storage->ThrowOutIndex();
    }
}

// ---------------------------------------------------------------------------------------------
// Upkeep of every field

void Table::Compact() {
    CheckAttached();
    for (u16 p = 1, n = get_FieldCount(); p <= n; ++p) get_FieldEx(p)->OpenIndex();
}

void Table::Reindex() {
    CheckWritable();
    for (u16 p = 1, n = get_FieldCount(); p <= n; ++p) get_FieldEx(p)->Reindex();
}

void Table::Defragment() {}

// ---------------------------------------------------------------------------------------------
// Delimited text

void Table::Export(u32 kind, const smart_ptr<I_Location>& location,
                   const smart_ptr<const I_PropertyContainer>& options) {
    kor::Export(kind, smart_ptr<I_Table>(this), location, options);
}

u32 Table::Import(u32 kind, const smart_ptr<I_Location>& location, const smart_ptr<const I_PropertyContainer>& options,
                  u32 maxRecords) {
    return kor::Import(kind, smart_ptr<I_Table>(this), location, options, maxRecords);
}

// ---------------------------------------------------------------------------------------------
// Dumps of one table: its database writes and reads them, by the kinds it knows.

namespace {

smart_ptr<I_Database> DatabaseForDump(const Table& table, const char* operation) {
    smart_ptr<I_Database> database = table.get_Database();
    if (!database) throw xInternalError(err::kNullArgument, operation);
    return database;
}

}  // namespace

// A table out of its database has no records to write and no place to load them.
void Table::Dump(const smart_ptr<I_Location>& location, EDumpKind kind, EDumpData data, bool formatted,
                 ELineEnd lineEnd, const char* encoding) {
    CheckAttached();
    DatabaseForDump(*this, "Table::Dump")
        ->DumpTable(smart_ptr<I_Table>(this), location, kind, data, formatted, lineEnd, encoding);
}

void Table::LoadDump(const smart_ptr<I_Location>& location, EDumpKind kind, const char* encoding) {
    CheckAttached();
    DatabaseForDump(*this, "Table::LoadDump")->LoadDumpTable(smart_ptr<I_Table>(this), location, kind, encoding);
}

}  // namespace kor
