#pragma once

#include "kor/db_mode.h"
#include "kor/dump.h"
#include "kor/link.h"
#include "kor/table.h"
#include "kor/trigger.h"
#include "kshared/base/api.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/props/link_rules.h"
#include "kshared/registry/registered_database.h"
#include "kshared/values/dtformat.h"

namespace kor {

class Clocks;
class HashMap;
class I_DatabaseStorage;
class I_Index;
class I_IndexStyle;
class I_Location;
class I_Node;
class I_OStream;
class I_PropertyContainer;
class I_Schema;
class I_StoredProcedure;
class I_Value;
class I_View;
class LockManager;

// A database as a host sees it: its life cycle on disk or in RAM, its date settings, its tables,
// links and other schema objects, its upkeep and dumps. Collections count from 1; a lookup
// that finds nothing answers null. Every database object stands in the process's registry of
// databases from its construction to its destruction, through the registry's view of it.
class I_Database : public I_RegisteredDatabase {
public:
    static constexpr InterfaceID kIID = 401;

    // I_RegisteredDatabase: the name of the location's file, `get_IsOpen`, `Flush` and
    // `Close`. A closed database can be opened again.
    virtual bool get_Exists() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    // Makes a new, empty database at the location. Where a file of a database lies there
    // already, `xDBError` 0x51506 and the files stay as they are: `Open` them, or `ThrowOut`
    // first.
    virtual void Create() = 0;
    virtual void Open() = 0;
    // Deletes the database's files; an open database is refused.
    virtual void ThrowOut() = 0;
    virtual smart_ptr<I_Location> get_Location() const = 0;
    // Refused with 0x99516 while the database is open: close it first. A null location is
    // refused with 0x99513 and the database keeps its place.
    virtual void put_Location(const smart_ptr<I_Location>& location) = 0;
    virtual DbMode get_Mode() const = 0;
    virtual void put_Mode(DbMode mode) = 0;
    virtual u32 get_SegmentSize() const = 0;
    virtual void put_SegmentSize(u32 size) = 0;
    // Whether new volumes are made in the other byte order.
    virtual bool get_IsByteSwapped() const = 0;
    virtual void put_IsByteSwapped(bool swapped) = 0;
    virtual u16 get_SchemaVersion() const = 0;
    virtual void put_SchemaVersion(u16 version) = 0;
    // The bytes of the storage and the schema.
    virtual u64 get_Size() const = 0;
    // Four words the header keeps for the host.
    virtual void put_ExtraWords(u32 a, u32 b, u32 c, u32 d) = 0;

    // How dates and times are written and read as text; stored while the database is open.
    virtual EDateFormat get_DateFormat() const = 0;
    virtual void put_DateFormat(EDateFormat format) = 0;
    virtual UChar get_DateSep() const = 0;
    virtual void put_DateSep(UChar separator) = 0;
    virtual UChar get_TimeSep() const = 0;
    virtual void put_TimeSep(UChar separator) = 0;
    virtual u16 get_DateBound() const = 0;
    virtual void put_DateBound(u16 bound) = 0;
    virtual DTFormat* get_DTFormat() = 0;
    // A new value object of a type, made with the database's formats. For a text or binary type
    // `context` holds the room in characters or bytes as its own number, not through what it
    // points at (`reinterpret_cast<void*>(40)`); null gives the room of the longest value of a
    // VarChar or VarBinary field (2044). A room beyond any field of the type is refused with
    // 0x99513, a type without values with 0x0A000.
    virtual smart_ptr<I_Value> CreateValue(VALUE_TYPE type, u16 flags, void* context) = 0;

    // User tables: neither the system tables of the schema nor derived tables.
    virtual u32 get_TableCount() const = 0;
    virtual smart_ptr<I_Table> get_Table(const String& name) const = 0;
    virtual smart_ptr<I_Table> get_TableAt(u32 position) const = 0;
    virtual smart_ptr<I_Table> get_TableByID(i32 id) const = 0;
    virtual smart_ptr<I_Table> CreateTable(const String& name, ETableKind kind, EStorageType storageType,
                                           ETableStorageKind storageKind) = 0;
    // Refused for the schema's own tables, for a table that compiled objects still read, with
    // 0x70503 for a table that is not one of this database's (another's, dropped, or a cursor),
    // and with 0x99513 for a null table.
    virtual void DropTable(const smart_ptr<I_Table>& table) = 0;

    virtual u32 get_LinkCount() const = 0;
    virtual smart_ptr<I_Link> get_Link(const String& name) const = 0;
    virtual smart_ptr<I_Link> get_LinkAt(u32 position) const = 0;
    virtual smart_ptr<I_Link> get_LinkByID(i32 id) const = 0;
    // A link of `type` from the properties its kind reads; `registerWithTables` enters it into
    // the links of its tables.
    virtual smart_ptr<I_Link> CreateLink(const String& name, ELinkType type,
                                         const smart_ptr<I_PropertyContainer>& properties, bool temporary,
                                         bool registerWithTables) = 0;
    // Also throws out the link's own files. A link of another database is refused with 0x81502,
    // a null link with 0x99513.
    virtual void DropLink(const smart_ptr<I_Link>& link) = 0;

    virtual u32 get_IndexStyleCount() const = 0;
    virtual smart_ptr<I_IndexStyle> get_IndexStyle(const String& name) const = 0;
    virtual smart_ptr<I_IndexStyle> get_IndexStyleAt(u32 position) const = 0;
    virtual smart_ptr<I_IndexStyle> get_IndexStyleByID(u32 id) const = 0;
    virtual smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) = 0;
    // The fields that used the style go back to the default. A null style, or a stored one that
    // is not this database's (another's, or dropped), is refused with 0x99513.
    virtual void DropIndexStyle(const smart_ptr<I_IndexStyle>& style) = 0;
    // User indexes: the schema's own are not counted.
    virtual u32 get_IndexCount() const = 0;

    virtual u32 get_ViewCount() const = 0;
    virtual smart_ptr<I_View> get_View(const String& name) const = 0;
    virtual smart_ptr<I_View> get_ViewAt(u32 position) const = 0;
    virtual smart_ptr<I_View> get_ViewByID(u32 id) const = 0;
    virtual u32 get_TriggerCount() const = 0;
    virtual smart_ptr<I_Trigger> get_Trigger(const String& name) const = 0;
    virtual smart_ptr<I_Trigger> get_TriggerAt(u32 position) const = 0;
    virtual smart_ptr<I_Trigger> get_TriggerByID(i32 id) const = 0;
    virtual u32 get_StoredProcedureCount() const = 0;
    virtual smart_ptr<I_StoredProcedure> get_StoredProcedure(const String& name) const = 0;
    virtual smart_ptr<I_StoredProcedure> get_StoredProcedureAt(u32 position) const = 0;
    virtual smart_ptr<I_StoredProcedure> get_StoredProcedureByID(u32 id) const = 0;

    // A new database at `location` with this one's structure, and its records when asked. A null
    // location, like a target that is no database of this engine, is refused with 0x99513.
    virtual void CopyToLocation(const smart_ptr<I_Location>& location, bool withRecords) = 0;
    // The same into an existing database, which must hold no tables.
    virtual void CopyToDatabase(const smart_ptr<I_Database>& target, bool withRecords) = 0;

    // The upkeep and the dumps read the open database's tables: a closed one is refused with
    // 0x51504, its diagnosis with 0x59505.
    virtual void Compact() = 0;
    virtual void Defragment() = 0;
    virtual void Reindex() = 0;
    // `stream` may be null: then only the verdict comes back.
    virtual bool Diagnose(I_OStream* stream, u32 verbosity) = 0;
    virtual void Dump(const smart_ptr<I_Location>& dump, EDumpKind kind, EDumpData data, bool formatted,
                      ELineEnd lineEnd, const char* encoding) = 0;
    // A database without a location takes `database`'s first.
    virtual void LoadDump(const smart_ptr<I_Location>& dump, const smart_ptr<I_Location>& database, EDumpKind kind,
                          const char* encoding) = 0;
    virtual void DumpTable(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& dump, EDumpKind kind,
                           EDumpData data, bool formatted, ELineEnd lineEnd, const char* encoding) = 0;
    virtual void LoadDumpTable(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& dump, EDumpKind kind,
                               const char* encoding) = 0;
};

// The engine's side of a database: its storage and schema, ID counters, name maps, the
// registration of its objects and the making of views, triggers and stored procedures.
// Exported so that a host can derive from it; only a release deletes it.
class KOR_API I_DatabaseEx : public I_Database {
public:
    static constexpr InterfaceID kIID = 451;

    virtual smart_ptr<I_DatabaseStorage> get_Storage() const = 0;
    // Null before `MakeSchema`.
    virtual smart_ptr<I_Schema> get_Schema() const = 0;
    // Makes the schema object when there is none.
    virtual void MakeSchema() = 0;
    virtual Clocks* get_Clocks() = 0;
    virtual LockManager* get_LockManager() = 0;
    virtual RecID get_LastRecID() const = 0;
    virtual void put_LastRecID(RecID rec) = 0;

    // Persistent objects count up from 1, temporary ones down from -1.
    virtual i32 NextTableID(bool temporary) = 0;
    virtual i32 PeekTableID(bool temporary) const = 0;
    virtual i32 NextLinkID(bool temporary) = 0;
    virtual i32 NextViewID() = 0;
    virtual i32 NextTriggerID() = 0;
    virtual i32 NextStoredProcedureID() = 0;
    // 0 for a temporary style.
    virtual u32 NextIndexStyleID(bool temporary) = 0;

    virtual smart_ptr<I_TableEx> FindTable(const String& name) const = 0;
    // Counted after the schema's own tables.
    virtual smart_ptr<I_TableEx> get_UserTableAt(u32 position) const = 0;
    // The same table as it stands, its fields and constraints perhaps not read yet: for the
    // flush and close of the storage, which have nothing to write for them.
    virtual smart_ptr<I_TableEx> get_UserTableAsItStands(u32 position) const { return get_UserTableAt(position); }
    virtual const ArrayOfSmartPtrs<I_Table>& get_Tables() const = 0;
    virtual HashMap* get_TableNames() = 0;
    virtual HashMap* get_LinkNames() = 0;
    virtual HashMap* get_ViewNames() = 0;
    virtual HashMap* get_TriggerNames() = 0;
    virtual HashMap* get_StoredProcedureNames() = 0;
    virtual smart_ptr<I_TableEx> CreateTableEx(const String& name, ETableKind kind, EStorageType storageType,
                                               ETableStorageKind storageKind) = 0;
    // The object-making step of `CreateTable`; it checks nothing.
    virtual smart_ptr<I_Table> MakeTableObject(const String& name, ETableKind kind, EStorageType storageType,
                                               ETableStorageKind storageKind) = 0;
    // An empty table object for the schema reader.
    virtual smart_ptr<I_TableEx> NewBlankTable() = 0;
    // Makes a link through the link factory and registers it.
    virtual smart_ptr<I_Link> MakeLinkObject(const String& name, ELinkType type,
                                             const smart_ptr<I_PropertyContainer>& properties, bool registerWithTables,
                                             bool temporary) = 0;
    virtual void RegisterLink(const smart_ptr<I_Link>& link) = 0;
    // Forgets the links, indexes and tables made since the last open.
    virtual void DropDynamicObjects() = 0;

    virtual smart_ptr<I_Index> get_Index(const String& name) const = 0;
    virtual smart_ptr<I_Index> get_IndexAt(u32 position) const = 0;
    virtual void RegisterIndex(const smart_ptr<I_Index>& index) = 0;
    virtual void UnregisterIndex(const smart_ptr<I_Index>& index) = 0;

    // The column list and the compiled query are the SQL layer's; either may be null.
    virtual smart_ptr<I_View> CreateView(const String& name, const String& text, const smart_ptr<I_Node>& columns,
                                         const smart_ptr<I_Node>& query) = 0;
    // Also drops the view's triggers and tells its consumers.
    //
    // The drops of views, triggers and procedures refuse a null object with 0x99513, and another
    // database's object, or a trigger this database does not list, with the not-found code of
    // its kind. A view or procedure dropped already is dropped again without a change.
    virtual void DropView(const smart_ptr<I_View>& view) = 0;
    virtual void RegisterView(const smart_ptr<I_View>& view) = 0;
    virtual smart_ptr<I_Trigger> CreateTrigger(const String& name, const smart_ptr<I_Table>& table, bool forEachRow,
                                               const String& text, bool enabled, ETriggerTime time, u16 events) = 0;
    virtual smart_ptr<I_Trigger> CreateViewTrigger(const String& name, const smart_ptr<I_View>& view, bool forEachRow,
                                                   const String& text, bool enabled, ETriggerTime time, u16 events) = 0;
    virtual void DropTrigger(const smart_ptr<I_Trigger>& trigger) = 0;
    virtual void RegisterTrigger(const smart_ptr<I_Trigger>& trigger) = 0;
    // Switches every trigger of the database on or off for this run.
    virtual void EnableTriggers(bool on) = 0;
    virtual smart_ptr<I_StoredProcedure> CreateStoredProcedure(const String& name, const String& text,
                                                               const smart_ptr<I_Node>& procedure) = 0;
    virtual void DropStoredProcedure(const smart_ptr<I_StoredProcedure>& procedure) = 0;
    virtual void RegisterStoredProcedure(const smart_ptr<I_StoredProcedure>& procedure) = 0;

protected:
    ~I_DatabaseEx() override = default;
};

// A new plain database on disk or in RAM (kStorageDefault: on disk), with its schema object.
// It is neither created nor opened yet: a host gives it a location first.
KOR_API smart_ptr<I_Database> CreateDatabase(EStorageType type);

}  // namespace kor
