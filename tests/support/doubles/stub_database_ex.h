#pragma once

// A throwing base for doubles of the engine's side of a database, over `Stub_Database`'s
// operations: every operation throws `NotInDouble`.

#include "kor/database.h"
#include "support/doubles/schema_stubs.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace kor::test {

class Stub_DatabaseEx : public Stub_DatabaseOf<I_DatabaseEx> {
public:
    // A body that only throws needs no return value, so nothing has to be built here even for the
    // results that are references or smart pointers.
    smart_ptr<I_DatabaseStorage> get_Storage() const override { throw NotInDouble(); }
    smart_ptr<I_Schema> get_Schema() const override { throw NotInDouble(); }
    void MakeSchema() override { throw NotInDouble(); }
    Clocks* get_Clocks() override { throw NotInDouble(); }
    LockManager* get_LockManager() override { throw NotInDouble(); }
    // The getter and the setter throw separately and no value is kept here. A double that needs a
    // round trip overrides both and holds the `RecID` itself.
    RecID get_LastRecID() const override { throw NotInDouble(); }
    void put_LastRecID(RecID rec) override { throw NotInDouble(); }
    i32 NextTableID(bool temporary) override { throw NotInDouble(); }
    // Const, unlike `NextTableID`: a double that hands out IDs can answer this from the same
    // counter, but must not advance it here.
    i32 PeekTableID(bool temporary) const override { throw NotInDouble(); }
    i32 NextLinkID(bool temporary) override { throw NotInDouble(); }
    i32 NextViewID() override { throw NotInDouble(); }
    i32 NextTriggerID() override { throw NotInDouble(); }
    i32 NextStoredProcedureID() override { throw NotInDouble(); }
    u32 NextIndexStyleID(bool temporary) override { throw NotInDouble(); }
    // A double has no schema tables to hide: the engine's lookup is the host's.
    smart_ptr<I_TableEx> FindTable(const String& name) const override {
        // The call is virtual, so the `get_Table` of the derived double decides which table is
        // found. The result is then asked for its `I_TableEx` face, which the table double has to
        // expose for the engine's lookup to succeed.
        return query_interface<I_TableEx>(get_Table(name));
    }
    smart_ptr<I_TableEx> get_UserTableAt(u32 position) const override { throw NotInDouble(); }
    // Returns a reference, so an override has to refer to a list that outlives the call, such as a
    // member of the double, and not to a local one.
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
    // Takes the same parameters as `CreateTableEx` but returns the `I_Table` face. The two throw
    // independently, so overriding one does not answer the other.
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
    // Throws even when there is nothing to drop, so a test whose path ends in this call needs an
    // override, if only an empty one.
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
    // Throws for `false` as well as `true`: code that switches triggers off around a step needs an
    // override even when the test has no triggers.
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
