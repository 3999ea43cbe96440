#pragma once

// A throwing base for doubles of the engine's side of a database, in the manner of
// `Stub_Database`: every operation throws `NotInDouble`.

#include "kor/database.h"
#include "support/doubles/interface_stubs.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace kor::test {

class Stub_DatabaseEx : public I_DatabaseEx {
public:
    const String& get_Name() const override { throw NotInDouble(); }
    bool get_IsOpen() const override { throw NotInDouble(); }
    void Flush() override { throw NotInDouble(); }
    void Close() override { throw NotInDouble(); }
    bool get_Exists() const override { throw NotInDouble(); }
    bool get_IsReadOnly() const override { throw NotInDouble(); }
    void Create() override { throw NotInDouble(); }
    void Open() override { throw NotInDouble(); }
    void ThrowOut() override { throw NotInDouble(); }
    smart_ptr<I_Location> get_Location() const override { throw NotInDouble(); }
    void put_Location(const smart_ptr<I_Location>& location) override { throw NotInDouble(); }
    DbMode get_Mode() const override { throw NotInDouble(); }
    void put_Mode(DbMode mode) override { throw NotInDouble(); }
    u32 get_SegmentSize() const override { throw NotInDouble(); }
    void put_SegmentSize(u32 size) override { throw NotInDouble(); }
    bool get_IsByteSwapped() const override { throw NotInDouble(); }
    void put_IsByteSwapped(bool swapped) override { throw NotInDouble(); }
    u16 get_SchemaVersion() const override { throw NotInDouble(); }
    void put_SchemaVersion(u16 version) override { throw NotInDouble(); }
    u64 get_Size() const override { throw NotInDouble(); }
    void put_ExtraWords(u32 a, u32 b, u32 c, u32 d) override { throw NotInDouble(); }
    EDateFormat get_DateFormat() const override { throw NotInDouble(); }
    void put_DateFormat(EDateFormat format) override { throw NotInDouble(); }
    UChar get_DateSep() const override { throw NotInDouble(); }
    void put_DateSep(UChar separator) override { throw NotInDouble(); }
    UChar get_TimeSep() const override { throw NotInDouble(); }
    void put_TimeSep(UChar separator) override { throw NotInDouble(); }
    u16 get_DateBound() const override { throw NotInDouble(); }
    void put_DateBound(u16 bound) override { throw NotInDouble(); }
    DTFormat* get_DTFormat() override { throw NotInDouble(); }
    smart_ptr<I_Value> CreateValue(VALUE_TYPE type, u16 flags, void* context) override { throw NotInDouble(); }
    u32 get_TableCount() const override { throw NotInDouble(); }
    smart_ptr<I_Table> get_Table(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_Table> get_TableAt(u32 position) const override { throw NotInDouble(); }
    smart_ptr<I_Table> get_TableByID(i32 id) const override { throw NotInDouble(); }
    smart_ptr<I_Table> CreateTable(const String& name, ETableKind kind, EStorageType storageType,
                                   ETableStorageKind storageKind) override {
        throw NotInDouble();
    }
    void DropTable(const smart_ptr<I_Table>& table) override { throw NotInDouble(); }
    u32 get_LinkCount() const override { throw NotInDouble(); }
    smart_ptr<I_Link> get_Link(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_Link> get_LinkAt(u32 position) const override { throw NotInDouble(); }
    smart_ptr<I_Link> get_LinkByID(i32 id) const override { throw NotInDouble(); }
    smart_ptr<I_Link> CreateLink(const String& name, ELinkType type, const smart_ptr<I_PropertyContainer>& properties,
                                 bool temporary, bool registerWithTables) override {
        throw NotInDouble();
    }
    void DropLink(const smart_ptr<I_Link>& link) override { throw NotInDouble(); }
    u32 get_IndexStyleCount() const override { throw NotInDouble(); }
    smart_ptr<I_IndexStyle> get_IndexStyle(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_IndexStyle> get_IndexStyleAt(u32 position) const override { throw NotInDouble(); }
    smart_ptr<I_IndexStyle> get_IndexStyleByID(u32 id) const override { throw NotInDouble(); }
    smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) override { throw NotInDouble(); }
    void DropIndexStyle(const smart_ptr<I_IndexStyle>& style) override { throw NotInDouble(); }
    u32 get_IndexCount() const override { throw NotInDouble(); }
    u32 get_ViewCount() const override { throw NotInDouble(); }
    smart_ptr<I_View> get_View(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_View> get_ViewAt(u32 position) const override { throw NotInDouble(); }
    smart_ptr<I_View> get_ViewByID(u32 id) const override { throw NotInDouble(); }
    u32 get_TriggerCount() const override { throw NotInDouble(); }
    smart_ptr<I_Trigger> get_Trigger(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_Trigger> get_TriggerAt(u32 position) const override { throw NotInDouble(); }
    smart_ptr<I_Trigger> get_TriggerByID(i32 id) const override { throw NotInDouble(); }
    u32 get_StoredProcedureCount() const override { throw NotInDouble(); }
    smart_ptr<I_StoredProcedure> get_StoredProcedure(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_StoredProcedure> get_StoredProcedureAt(u32 position) const override { throw NotInDouble(); }
    smart_ptr<I_StoredProcedure> get_StoredProcedureByID(u32 id) const override { throw NotInDouble(); }
    void CopyToLocation(const smart_ptr<I_Location>& location, bool withRecords) override { throw NotInDouble(); }
    void CopyToDatabase(const smart_ptr<I_Database>& target, bool withRecords) override { throw NotInDouble(); }
    void Compact() override { throw NotInDouble(); }
    void Defragment() override { throw NotInDouble(); }
    void Reindex() override { throw NotInDouble(); }
    bool Diagnose(I_OStream* stream, u32 verbosity) override { throw NotInDouble(); }
    void Dump(const smart_ptr<I_Location>& dump, EDumpKind kind, EDumpData data, bool formatted, ELineEnd lineEnd,
              const char* encoding) override {
        throw NotInDouble();
    }
    void LoadDump(const smart_ptr<I_Location>& dump, const smart_ptr<I_Location>& database, EDumpKind kind,
                  const char* encoding) override {
        throw NotInDouble();
    }
    void DumpTable(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& dump, EDumpKind kind, EDumpData data,
                   bool formatted, ELineEnd lineEnd, const char* encoding) override {
        throw NotInDouble();
    }
    void LoadDumpTable(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& dump, EDumpKind kind,
                       const char* encoding) override {
        throw NotInDouble();
    }
    smart_ptr<I_DatabaseStorage> get_Storage() const override { throw NotInDouble(); }
    smart_ptr<I_Schema> get_Schema() const override { throw NotInDouble(); }
    void MakeSchema() override { throw NotInDouble(); }
    Clocks* get_Clocks() override { throw NotInDouble(); }
    LockManager* get_LockManager() override { throw NotInDouble(); }
    RecID get_LastRecID() const override { throw NotInDouble(); }
    void put_LastRecID(RecID rec) override { throw NotInDouble(); }
    i32 NextTableID(bool temporary) override { throw NotInDouble(); }
    i32 PeekTableID(bool temporary) const override { throw NotInDouble(); }
    i32 NextLinkID(bool temporary) override { throw NotInDouble(); }
    i32 NextViewID() override { throw NotInDouble(); }
    i32 NextTriggerID() override { throw NotInDouble(); }
    i32 NextStoredProcedureID() override { throw NotInDouble(); }
    u32 NextIndexStyleID(bool temporary) override { throw NotInDouble(); }
    smart_ptr<I_TableEx> FindTable(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_TableEx> get_UserTableAt(u32 position) const override { throw NotInDouble(); }
    const ArrayOfSmartPtrs<I_Table>& get_Tables() const override { throw NotInDouble(); }
    HashMap* get_TableNames() override { throw NotInDouble(); }
    HashMap* get_LinkNames() override { throw NotInDouble(); }
    HashMap* get_ViewNames() override { throw NotInDouble(); }
    HashMap* get_TriggerNames() override { throw NotInDouble(); }
    HashMap* get_StoredProcedureNames() override { throw NotInDouble(); }
    smart_ptr<I_TableEx> CreateTableEx(const String& name, ETableKind kind, EStorageType storageType,
                                       ETableStorageKind storageKind) override {
        throw NotInDouble();
    }
    smart_ptr<I_Table> MakeTableObject(const String& name, ETableKind kind, EStorageType storageType,
                                       ETableStorageKind storageKind) override {
        throw NotInDouble();
    }
    smart_ptr<I_TableEx> NewBlankTable() override { throw NotInDouble(); }
    smart_ptr<I_Link> MakeLinkObject(const String& name, ELinkType type,
                                     const smart_ptr<I_PropertyContainer>& properties, bool registerWithTables,
                                     bool temporary) override {
        throw NotInDouble();
    }
    void RegisterLink(const smart_ptr<I_Link>& link) override { throw NotInDouble(); }
    void DropDynamicObjects() override { throw NotInDouble(); }
    smart_ptr<I_Index> get_Index(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_Index> get_IndexAt(u32 position) const override { throw NotInDouble(); }
    void RegisterIndex(const smart_ptr<I_Index>& index) override { throw NotInDouble(); }
    void UnregisterIndex(const smart_ptr<I_Index>& index) override { throw NotInDouble(); }
    smart_ptr<I_View> CreateView(const String& name, const String& text, const smart_ptr<I_Node>& columns,
                                 const smart_ptr<I_Node>& query) override {
        throw NotInDouble();
    }
    void DropView(const smart_ptr<I_View>& view) override { throw NotInDouble(); }
    void RegisterView(const smart_ptr<I_View>& view) override { throw NotInDouble(); }
    smart_ptr<I_Trigger> CreateTrigger(const String& name, const smart_ptr<I_Table>& table, bool forEachRow,
                                       const String& text, bool enabled, ETriggerTime time, u16 events) override {
        throw NotInDouble();
    }
    smart_ptr<I_Trigger> CreateViewTrigger(const String& name, const smart_ptr<I_View>& view, bool forEachRow,
                                           const String& text, bool enabled, ETriggerTime time, u16 events) override {
        throw NotInDouble();
    }
    void DropTrigger(const smart_ptr<I_Trigger>& trigger) override { throw NotInDouble(); }
    void RegisterTrigger(const smart_ptr<I_Trigger>& trigger) override { throw NotInDouble(); }
    void EnableTriggers(bool on) override { throw NotInDouble(); }
    smart_ptr<I_StoredProcedure> CreateStoredProcedure(const String& name, const String& text,
                                                       const smart_ptr<I_Node>& procedure) override {
        throw NotInDouble();
    }
    void DropStoredProcedure(const smart_ptr<I_StoredProcedure>& procedure) override { throw NotInDouble(); }
    void RegisterStoredProcedure(const smart_ptr<I_StoredProcedure>& procedure) override { throw NotInDouble(); }
};

}  // namespace kor::test

#pragma GCC diagnostic pop
