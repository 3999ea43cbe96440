#pragma once

#include <functional>
#include <map>
#include <vector>

#include "database/schema/schema_storable.h"
#include "database/storage/db_storage.h"
#include "frame/hash_map.h"
#include "index/index.h"
#include "index/styles/index_style.h"
#include "kor/database.h"
#include "kor/schema.h"
#include "kor/stored_procedure.h"
#include "kor/view.h"
#include "kshared/base/arrays.h"
#include "kshared/base/exception.h"
#include "kshared/base/foreign_plugin.h"
#include "kshared/props/property_container.h"
#include "kshared/values/dtformat.h"
#include "storage/pages/lock_manager.h"
#include "text/crypto/encryptable_imp.h"
#include "text/locale/localizable_imp.h"

namespace kor {

// Two words a host may keep with its database; the engine reads neither.
class Clocks {
public:
    Clocks() = default;
    Clocks(const Clocks&) = delete;
    Clocks& operator=(const Clocks&) = delete;

    u32 mFirst = 0;
    u32 mSecond = 0;
};

// The engine's database: it owns one database's storage, its schema, its date and locale
// settings and the collections of everything that lives in it.
//
// Ownership: each collection is a 1-based list that holds one reference per object, beside a
// name map that holds none. The list of tables starts with the schema's system tables; derived
// tables (selections and join results) stand in a list of their own, so that user positions
// 1 to `get_TableCount` reach exactly the tables that flushes, closes and saves must visit.
// Tables and the storage borrow the database back.
//
// The schema item: the database's own row is the first row of "sysItem" once the database is
// open; its children are the index styles, tables, views, links, stored procedures and
// triggers, read back in that order when a disk database opens.
//
// Triggers are made by the trigger factory that the database was given: an SQL database passes
// its own, a plain kernel database none, and then it neither makes triggers nor reads stored
// ones back.
//
// Counting and `QueryInterface` come from the final class.
class Database_imp : public I_DatabaseEx,
                     public Localizable_Imp,
                     public Encryptable_Imp,
                     public I_SchemaStorable_Impl,
                     public ForeignPlugin_imp {
public:
    Database_imp(const Database_imp&) = delete;
    Database_imp& operator=(const Database_imp&) = delete;

    // ---- I_Database
    // The name of the location's file; empty without a location.
    const String& get_Name() const override;
    bool get_IsOpen() const override { return mStorage->get_IsOpen(); }
    bool get_Exists() const override { return mStorage->get_Exists(); }
    bool get_IsReadOnly() const override { return mStorage->get_IsReadOnly(); }
    // Makes the volumes and an empty schema, then stores what was defined before.
    void Create() override;
    // Opens the volumes; a disk database reads its schema back. A wrong or missing key, or a
    // file of a format this engine does not read, leaves the database closed; another failure
    // while the schema is read leaves it open, for `Close` to put away.
    void Open() override;
    void Flush() override;
    void Close() override;
    void ThrowOut() override { mStorage->ThrowOut(); }
    smart_ptr<I_Location> get_Location() const override { return mStorage->get_Location(); }
    // A null location is refused: taken without a word, it left the old place, which the next
    // Open, Create or ThrowOut then used.
    void put_Location(const smart_ptr<I_Location>& location) override;
    DbMode get_Mode() const override { return mStorage->get_DbMode(); }
    void put_Mode(DbMode mode) override { mStorage->put_DbMode(mode); }
    u32 get_SegmentSize() const override { return mStorage->get_SegmentSize(); }
    void put_SegmentSize(u32 size) override { mStorage->put_SegmentSize(size); }
    // Whether the data is in the other byte order: the description volume's order while it is
    // open, else the order the next `Create` makes.
    bool get_IsByteSwapped() const override;
    void put_IsByteSwapped(bool swapped) override { mStorage->put_IsByteSwapped(swapped); }
    u16 get_SchemaVersion() const override { return mStorage->get_Header().get_SchemaVersion(); }
    void put_SchemaVersion(u16 version) override { mStorage->get_Header().put_SchemaVersion(version); }
    u64 get_Size() const override;
    void put_ExtraWords(u32 a, u32 b, u32 c, u32 d) override { mStorage->put_ExtraWords(a, b, c, d); }

    EDateFormat get_DateFormat() const override { return mDateFormat.mDateFormat; }
    void put_DateFormat(EDateFormat format) override;
    UChar get_DateSep() const override { return mDateFormat.mDateSep; }
    void put_DateSep(UChar separator) override;
    UChar get_TimeSep() const override { return mDateFormat.mTimeSep; }
    void put_TimeSep(UChar separator) override;
    u16 get_DateBound() const override { return mDateFormat.mCenturyBound; }
    void put_DateBound(u16 bound) override;
    DTFormat* get_DTFormat() override { return &mDateFormat; }
    smart_ptr<I_Value> CreateValue(VALUE_TYPE type, u16 flags, void* context) override;

    // User tables: neither the system tables nor derived tables.
    u32 get_TableCount() const override;
    // Through the name map, system and derived tables included.
    smart_ptr<I_Table> get_Table(const String& name) const override;
    smart_ptr<I_Table> get_TableAt(u32 position) const override;
    smart_ptr<I_Table> get_TableByID(i32 id) const override;
    smart_ptr<I_Table> CreateTable(const String& name, ETableKind kind, EStorageType storageType,
                                   ETableStorageKind storageKind) override;
    void DropTable(const smart_ptr<I_Table>& table) override;

    u32 get_LinkCount() const override;
    smart_ptr<I_Link> get_Link(const String& name) const override;
    smart_ptr<I_Link> get_LinkAt(u32 position) const override;
    smart_ptr<I_Link> get_LinkByID(i32 id) const override;
    smart_ptr<I_Link> CreateLink(const String& name, ELinkType type, const smart_ptr<I_PropertyContainer>& properties,
                                 bool temporary, bool registerWithTables) override;
    void DropLink(const smart_ptr<I_Link>& link) override;

    u32 get_IndexStyleCount() const override { return mIndexStyles.get_Count(); }
    smart_ptr<I_IndexStyle> get_IndexStyle(const String& name) const override;
    smart_ptr<I_IndexStyle> get_IndexStyleAt(u32 position) const override;
    smart_ptr<I_IndexStyle> get_IndexStyleByID(u32 id) const override;
    smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) override;
    void DropIndexStyle(const smart_ptr<I_IndexStyle>& style) override;
    u32 get_IndexCount() const override;

    u32 get_ViewCount() const override { return mViews.get_Count(); }
    smart_ptr<I_View> get_View(const String& name) const override;
    smart_ptr<I_View> get_ViewAt(u32 position) const override;
    smart_ptr<I_View> get_ViewByID(u32 id) const override;
    u32 get_TriggerCount() const override { return mTriggers.get_Count(); }
    smart_ptr<I_Trigger> get_Trigger(const String& name) const override;
    smart_ptr<I_Trigger> get_TriggerAt(u32 position) const override;
    smart_ptr<I_Trigger> get_TriggerByID(i32 id) const override;
    u32 get_StoredProcedureCount() const override { return mProcedures.get_Count(); }
    smart_ptr<I_StoredProcedure> get_StoredProcedure(const String& name) const override;
    smart_ptr<I_StoredProcedure> get_StoredProcedureAt(u32 position) const override;
    smart_ptr<I_StoredProcedure> get_StoredProcedureByID(u32 id) const override;

    // Maintenance over every user table, link and volume; each refuses a closed database with
    // 0x51504. `Compact` flushes first; `Reindex` also rebuilds the system tables' indexes and
    // flushes when all went well.
    void Compact() override;
    void Defragment() override;
    void Reindex() override;
    // Refuses a closed database with xOSFileError 0x59505. Temporary tables and links are left
    // out; without a stream the walk stops at the first fault.
    bool Diagnose(I_OStream* stream, u32 verbosity) override;

    // The copy of the structure: database/copy/structure_copy.h.
    void CopyToLocation(const smart_ptr<I_Location>& location, bool withRecords) override;
    void CopyToDatabase(const smart_ptr<I_Database>& target, bool withRecords) override;
    // XML dumps (database/dumps): any other kind is refused with xFeatureError 0x0A502, and a
    // dump of a closed database with 0x51504, before a file is touched.
    void Dump(const smart_ptr<I_Location>& dump, EDumpKind kind, EDumpData data, bool formatted, ELineEnd lineEnd,
              const char* encoding) override;
    void LoadDump(const smart_ptr<I_Location>& dump, const smart_ptr<I_Location>& database, EDumpKind kind,
                  const char* encoding) override;
    void DumpTable(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& dump, EDumpKind kind, EDumpData data,
                   bool formatted, ELineEnd lineEnd, const char* encoding) override;
    void LoadDumpTable(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& dump, EDumpKind kind,
                       const char* encoding) override;

    // ---- I_DatabaseEx
    smart_ptr<I_DatabaseStorage> get_Storage() const override { return mStorage; }
    smart_ptr<I_Schema> get_Schema() const override { return I_SchemaStorable_Impl::get_Schema(); }
    void MakeSchema() override;
    Clocks* get_Clocks() override { return &mClocks; }
    LockManager* get_LockManager() override { return &mLockManager; }
    RecID get_LastRecID() const override { return mLastRecID; }
    void put_LastRecID(RecID rec) override { mLastRecID = rec; }

    i32 NextTableID(bool temporary) override;
    i32 PeekTableID(bool temporary) const override { return temporary ? mTempTableID : mTableID; }
    i32 NextLinkID(bool temporary) override;
    i32 NextViewID() override { return mViewID++; }
    i32 NextTriggerID() override { return mTriggerID++; }
    i32 NextStoredProcedureID() override { return mProcedureID++; }
    u32 NextIndexStyleID(bool temporary) override;

    smart_ptr<I_TableEx> FindTable(const String& name) const override;
    smart_ptr<I_TableEx> get_UserTableAt(u32 position) const override;
    smart_ptr<I_TableEx> get_UserTableAsItStands(u32 position) const override;
    const ArrayOfSmartPtrs<I_Table>& get_Tables() const override {
        LoadPendingTables();
        return mTables;
    }
    HashMap* get_TableNames() override { return &mTableNames; }
    HashMap* get_LinkNames() override { return &mLinkNames; }
    HashMap* get_ViewNames() override { return &mViewNames; }
    HashMap* get_TriggerNames() override { return &mTriggerNames; }
    HashMap* get_StoredProcedureNames() override { return &mProcedureNames; }
    smart_ptr<I_TableEx> CreateTableEx(const String& name, ETableKind kind, EStorageType storageType,
                                       ETableStorageKind storageKind) override;
    smart_ptr<I_Table> MakeTableObject(const String& name, ETableKind kind, EStorageType storageType,
                                       ETableStorageKind storageKind) override;
    smart_ptr<I_TableEx> NewBlankTable() override;
    smart_ptr<I_Link> MakeLinkObject(const String& name, ELinkType type,
                                     const smart_ptr<I_PropertyContainer>& properties, bool registerWithTables,
                                     bool temporary) override;
    void RegisterLink(const smart_ptr<I_Link>& link) override;
    void DropDynamicObjects() override;

    smart_ptr<I_Index> get_Index(const String& name) const override;
    smart_ptr<I_Index> get_IndexAt(u32 position) const override;
    void RegisterIndex(const smart_ptr<I_Index>& index) override { mIndexes.AddItem(index); }
    void UnregisterIndex(const smart_ptr<I_Index>& index) override;

    smart_ptr<I_View> CreateView(const String& name, const String& text, const smart_ptr<I_Node>& columns,
                                 const smart_ptr<I_Node>& query) override;
    void DropView(const smart_ptr<I_View>& view) override;
    void RegisterView(const smart_ptr<I_View>& view) override;
    smart_ptr<I_Trigger> CreateTrigger(const String& name, const smart_ptr<I_Table>& table, bool forEachRow,
                                       const String& text, bool enabled, ETriggerTime time, u16 events) override;
    smart_ptr<I_Trigger> CreateViewTrigger(const String& name, const smart_ptr<I_View>& view, bool forEachRow,
                                           const String& text, bool enabled, ETriggerTime time, u16 events) override;
    void DropTrigger(const smart_ptr<I_Trigger>& trigger) override;
    void RegisterTrigger(const smart_ptr<I_Trigger>& trigger) override;
    void EnableTriggers(bool on) override;
    smart_ptr<I_StoredProcedure> CreateStoredProcedure(const String& name, const String& text,
                                                       const smart_ptr<I_Node>& procedure) override;
    void DropStoredProcedure(const smart_ptr<I_StoredProcedure>& procedure) override;
    void RegisterStoredProcedure(const smart_ptr<I_StoredProcedure>& procedure) override;

    // ---- I_Encryptable: the database's keys. The data key is the mix-in's, tested against
    // the database's row as the schema is read; the structure key enciphers the schema's two
    // system tables, and its check text stands in the header, so that it is tested before any
    // row is read. Neither key is stored.
    bool get_HasStructureKey() const override { return mStructureEncryptor && mStructureDecryptor; }
    // Sets the data pair; nothing is tested before `Open`.
    void UseDataKey(const EncryptionKey* key) override;
    // Sets the structure pair and hands it to the schema without touching stored pages.
    void UseStructureKey(const EncryptionKey* key) override;
    void EncryptStructure(const EncryptionKey* key) override;
    void DecryptStructure(const EncryptionKey* key) override;
    // Encrypts, re-keys or decrypts the pages of the system tables with them open, then
    // writes the header. A wrong old key changes nothing.
    void ChangeStructureKey(const EncryptionKey* oldKey, const EncryptionKey* newKey) override;
    // A missing key is answered only after a pause.
    void CheckStructureKey(const EncryptionKey* key) override;
    // The data key reaches every field, so each table's contents are read first.
    void OpenEncrypted(const EncryptionKey* key) override;
    void ChangeEncryptionKey(const EncryptionKey* oldKey, const EncryptionKey* newKey) override;
    void CopyEncryptionFrom(const I_EncryptableEx* other) override;
    void ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;
    void InstallEncryptors() override;
    SchemaKind ItemKindFromCode(EncryptionProperty code) const override;

    // ---- I_SchemaStorable: the database's own item and its children.
    smart_ptr<I_SchemaStorable> CreateChild(SchemaKind kind, u32 rec) override;
    void StoreProperties() override;
    void StoreChildren() override;
    void LoadProperties() override;
    void LoadChildren() override;

    // ---- the database's own steps
    // The close after a failed open or key check: the storage closes without a flush.
    void CloseOnError();
    // The close after a failed create: the files made go.
    void ThrowOutUnfinished();
    // Rebuilds the link kept in row `rec` under `name`; null for a kind that makes none.
    smart_ptr<I_Link> LoadLink(u32 rec, const String& name);
    // The tables of kind 3, which positions and counts leave out.
    u32 get_DerivedTableCount() const { return mDerivedTables.get_Count(); }
    // A new database of this one's kind, on disk, neither created nor opened, with the same
    // trigger factory: what `CopyToLocation` copies into.
    virtual smart_ptr<I_Database> CreateCloneTarget() const;

protected:
    // `triggerFactory` may be null: the database then makes no triggers.
    Database_imp(EStorageType type, CreateTriggerFunc triggerFactory);
    ~Database_imp() override;

    // Closes an open database, else forgets what the last open made. The final class calls it
    // first in its destructor, while the whole object still answers calls, holding a
    // reference so that the objects it reaches may take and drop theirs.
    void PutAway() noexcept;
    // 0x51504 unless the database is open: the calls that read or rebuild its tables would
    // otherwise find none and report work they did not do.
    void RequireOpen() const;

private:
    // The three steps of `DropDynamicObjects`, also run by the destructor of a closed database.
    void ForgetDynamicLinks();
    void ForgetClosedIndexes();
    void ForgetDynamicTables();
    void ForgetDerivedTables();
    void ReleaseViewsTriggersAndProcedures();
    // The stored data-key state against the data pair in use: 0x61502 for a missing or wrong
    // key, 0x61501 for a key that a plain database does not expect.
    void CheckDataKey();
    void SetStructureEncryptors(const EncryptionKey* key);
    // Throws 0x61502 unless `key` is that of the structure pair in use.
    void VerifyOldStructureKey(const EncryptionKey* key) const;
    // Rewrites the system tables' pages, read with the structure decryptor in force, under
    // the encryptor of `newKey`; the pair of `newKey` is then in force. A key that replaces
    // another takes over in this one pass.
    void ReencryptSystemTables(const EncryptionKey* newKey);
    void SaveStructureState();
    // The same into plain pages; no structure pair is left.
    void DecryptSystemTables();
    // Tests the format version in the header before anything is read or repaired.
    void CheckFormatVersion() const;
    void CheckStructureKeyOnOpen();
    // The database's properties, then its children, read back from the schema; a file of an
    // older format is upgraded on the way.
    void ReadSchema();
    static bool IsUpgradableVersion(u16 version);
    // The steps from the file's format `version` to the current one, then the new version in
    // the header, every index rebuilt and a flush.
    void UpgradeSchema(u16 version);
    // Loads the schema of a file older than 0x250, refuses what cannot be converted and
    // converts its VarBinary values.
    void PrepareUpgrade(u16 version);
    // xEncryptionError 0x61000 for BLOB values of an encrypted table or field in a file of
    // 0x240 or older when the database has no data key.
    void RefuseUnconvertible(u16 version) const;
    // Each step loads the schema first when `load` is set, then converts what changed at
    // that format: long VarChar values, Boolean bits, BLOB ciphers and FixedBinary files,
    // binary links.
    void UpgradeFrom200(bool load);
    void UpgradeFrom230(bool load);
    void UpgradeFrom240(bool load);
    void UpgradeFrom250(bool load);
    void ForEachUserField(const std::function<void(I_FieldEx&)>& visit) const;
    void CreateStorages();
    void AdjustStorageEncoding();
    // The user tables and links of the database, as `CreateStorages` and `StoreChildren` visit them.
    void ForEachUserTable(const std::function<void(const smart_ptr<I_TableEx>&)>& visit) const;
    // The lengths of the lists that reading a child may append to.
    struct ChildCounts {
        u32 tables, links, styles, views, procedures, triggers;
        bool operator==(const ChildCounts&) const = default;
    };
    ChildCounts CountChildren() const;
    // Reads the children of `kind`, one by one; a child that fails is logged and taken out of
    // every list and map it entered, unless it was defined in code or a key failed. Answers the number
    // of rows and raises `highest` to the highest ID that the rows store under `idKind`,
    // loaded or not.
    u32 LoadChildrenOf(SchemaKind kind, SchemaKind idKind, i64& highest);
    void ForgetChildrenSince(const ChildCounts& before);
    // Keeps a line for the diagnosis of a child that failed to load.
    void NoteUnloaded(SchemaKind kind, const smart_ptr<I_SchemaStorable>& child, RecID rec, const xException& e);
    void EnterLoadedTable();
    void CheckStaticTablesLoaded(u32 stored);
    // An open reads each stored table's own row and leaves its fields and constraints; every
    // road that hands out a table, or walks them all, calls this first, which reads the
    // contents of every table left so, in one run over the schema. A table whose contents
    // fail is logged and taken out as the open would have done.
    void LoadPendingTables() const;
    void LoadTableContents();
    void LoadEachPendingTable();
    void CheckLoadedLinks(u32 stored);
    void SaveLink(const smart_ptr<I_Link>& link);
    // Writes one Database property at once while the database is open.
    void WriteDateProperty(SchemaKind kind, i32 value);
    // The table list's position of user position `position`, or 0 outside the list.
    u32 UserTablePosition(u32 position) const;
    u32 get_SystemTableCount() const;
    // Takes a table out of the lists and the name map and detaches it from the database.
    void RemoveTableObject(const smart_ptr<I_TableEx>& table);
    // Undoes what a create of the table got done before it failed; reports nothing of its own.
    void ForgetHalfMadeTable(const smart_ptr<I_TableEx>& table);
    // Takes a trigger out of the list and the name map.
    void UnlistTrigger(const smart_ptr<I_Trigger>& trigger);
    // What a drop of the trigger does, for a trigger listed or not: its table or view lets go
    // of it, and it leaves the lists and the schema.
    void ForgetTrigger(const smart_ptr<I_Trigger>& trigger);
    smart_ptr<I_Trigger> MakeTrigger(const String& name, const smart_ptr<I_TableEx>& table,
                                     const smart_ptr<I_View>& view, bool forEachRow, const String& text, bool enabled,
                                     ETriggerTime time, u16 events);

    smart_ptr<DbStorage> mStorage;
    DTFormat mDateFormat;
    // Persistent objects count up from 1, temporary ones down from -1.
    i32 mTableID = 1;
    i32 mTempTableID = -1;
    i32 mViewID = 1;
    i32 mProcedureID = 1;
    i32 mTriggerID = 1;
    u32 mIndexStyleID = 1;
    i32 mLinkID = 1;
    i32 mTempLinkID = -1;

    ArrayOfSmartPtrs<I_Table> mTables{8};
    ArrayOfSmartPtrs<I_Table> mDerivedTables{8};
    HashMap mTableNames;
    // Some table's contents wait for `LoadPendingTables`.
    bool mTablesPending = false;
    // The schema's rows are read in runs (see `ReadSchema`).
    bool mSchemaInRuns = false;
    ArrayOfSmartPtrs<I_Link> mLinks{16};
    HashMap mLinkNames;
    ArrayOfSmartPtrs<I_View> mViews{8};
    HashMap mViewNames;
    ArrayOfSmartPtrs<I_Trigger> mTriggers{8};
    // Triggers answer their name by value, so the map points at these copies, one for each
    // listed trigger.
    std::map<const I_Trigger*, String> mTriggerNameCopies;
    // What the last open could not read of the schema, each a line of the diagnosis: a table,
    // link, view, procedure or trigger that fails to load is left out of the session, never
    // taken out of the schema or of its files.
    std::vector<String> mUnloaded;
    HashMap mTriggerNames;
    ArrayOfSmartPtrs<I_StoredProcedure> mProcedures{8};
    HashMap mProcedureNames;
    ArrayOfSmartPtrs<I_Index> mIndexes{16};
    LockManager mLockManager;
    Clocks mClocks;
    ArrayOfSmartPtrs<I_IndexStyle> mIndexStyles{3};
    CreateTriggerFunc mTriggerFactory;
    smart_ptr<I_Encryptor> mStructureEncryptor;
    smart_ptr<I_Encryptor> mStructureDecryptor;
    RecID mLastRecID = 0;
    // What `get_Name` answers, taken from the location at each call.
    mutable String mNameText;
};

// Whether `table` has `link` among its own links.
bool TableListsLink(const I_TableEx& table, const I_Link* link);

// The part of `link` that keeps its row in the schema. The ObjectPtr field is a field and a
// link at once: its link row belongs to the link's part, its field row to the field.
I_SchemaStorable* SchemaPartOf(const smart_ptr<I_Link>& link);

// The plain kernel database that `CreateDatabase` makes: it has no trigger factory.
class Database final : public Unknown_Over<Database_imp, I_Database, I_DatabaseEx, I_Encryptable, I_EncryptableEx,
                                           I_Localizable, I_SchemaStorable, I_ForeignPlugin> {
public:
    explicit Database(EStorageType type, CreateTriggerFunc triggerFactory = nullptr)
        : Unknown_Over(type, triggerFactory) {}

private:
    ~Database() override {
        AddRef();
        PutAway();
    }
};

}  // namespace kor
