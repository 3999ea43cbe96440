/*
 * Gives doubles of a database, link, view, trigger and stored procedure a full set of overrides
 * that throw, so that a test writes just the operations it expects. A double derives from a stub
 * and overrides some of them; a call to another one surfaces as `NotInDouble` instead of passing
 * on a made-up default. The consumer doubles of views, procedures and triggers are built this way,
 * with a notification mix-in beside the stub and `Unknown_Over` on top. A pure virtual function
 * added to an interface leaves its stub, and the doubles over it, abstract until it is overridden
 * here too.
 */
#pragma once

// Bases for test doubles of a database and of the schema objects it finds by name, in the
// manner of the field and table stubs: every operation throws `NotInDouble`. Counting and
// `QueryInterface` are the double's own.

#include "kor/database.h"
#include "kor/link.h"
#include "kor/stored_procedure.h"
#include "kor/trigger.h"
#include "kor/view.h"
#include "support/doubles/interface_stubs.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace kor::test {

// `Face` is I_Database, or an interface derived from it whose own operations a derived stub adds.
template <class Face>
class Stub_DatabaseOf : public Face {
public:
    // Returns a reference, so a double that overrides this must keep the String in a member; a
    // temporary would be gone before the caller reads it.
    const String& get_Name() const override { throw NotInDouble(); }
    bool get_IsOpen() const override { throw NotInDouble(); }
    void Flush() override { throw NotInDouble(); }
    // Destructors are noexcept by default, so if one reaches this throw and doesn't catch it, the
    // program ends in std::terminate. A double whose owner closes or flushes it while being
    // destroyed needs its own version.
    void Close() override { throw NotInDouble(); }
    bool get_Exists() const override { throw NotInDouble(); }
    bool get_IsReadOnly() const override { throw NotInDouble(); }
    void Create() override { throw NotInDouble(); }
    void Open() override { throw NotInDouble(); }
    void ThrowOut() override { throw NotInDouble(); }
    smart_ptr<I_Location> get_Location() const override { throw NotInDouble(); }
    void put_Location(const smart_ptr<I_Location>& location) override { throw NotInDouble(); }
    // Reader and writer are separate overrides: a double that answers get_Mode still throws on
    // put_Mode. The same holds for the other pairs below.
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
    // Hands out a raw pointer, unlike the smart_ptr results around it, so a double that answers
    // has to keep the object alive for as long as its callers use the pointer.
    DTFormat* get_DTFormat() override { throw NotInDouble(); }
    // A double for code that makes values through its database must override this, even if the
    // test itself never looks at a value.
    smart_ptr<I_Value> CreateValue(VALUE_TYPE type, u16 flags, void* context) override { throw NotInDouble(); }
    // The count and the three lookups after it don't know of each other. A double that holds two
    // tables must answer 2 here and override each form of lookup its test reaches; finding by name
    // alone leaves position and ID throwing.
    u32 get_TableCount() const override { throw NotInDouble(); }
    smart_ptr<I_Table> get_Table(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_Table> get_TableAt(u32 position) const override { throw NotInDouble(); }
    smart_ptr<I_Table> get_TableByID(i32 id) const override { throw NotInDouble(); }
    // States no default arguments. Defaults are taken from the static type of the call, so a call
    // through a stub or a double must pass every argument, even where the interface may declare
    // some.
    smart_ptr<I_Table> CreateTable(const String& name, ETableKind kind, EStorageType storageType,
                                   ETableStorageKind storageKind) override {
        throw NotInDouble();
    }
    // Throws before anything is dropped; a double that keeps its own tables has to remove the
    // entry itself, and keep its count and lookups in step.
    void DropTable(const smart_ptr<I_Table>& table) override { throw NotInDouble(); }
    u32 get_LinkCount() const override { throw NotInDouble(); }
    smart_ptr<I_Link> get_Link(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_Link> get_LinkAt(u32 position) const override { throw NotInDouble(); }
    // Takes a signed ID, while a link reports its own through get_LinkID as u32; a double that
    // compares the two should convert one of them explicitly.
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
    // smart_ptr results are not covariant, so an override must return smart_ptr<I_View> exactly,
    // even if the double stores its own view class.
    smart_ptr<I_View> get_View(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_View> get_ViewAt(u32 position) const override { throw NotInDouble(); }
    smart_ptr<I_View> get_ViewByID(u32 id) const override { throw NotInDouble(); }
    u32 get_TriggerCount() const override { throw NotInDouble(); }
    // A `TriggerDouble` can be handed out from here, as it has the I_Trigger face; I_Goods and
    // I_Consumer are further faces of the same object.
    smart_ptr<I_Trigger> get_Trigger(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_Trigger> get_TriggerAt(u32 position) const override { throw NotInDouble(); }
    smart_ptr<I_Trigger> get_TriggerByID(i32 id) const override { throw NotInDouble(); }
    u32 get_StoredProcedureCount() const override { throw NotInDouble(); }
    smart_ptr<I_StoredProcedure> get_StoredProcedure(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_StoredProcedure> get_StoredProcedureAt(u32 position) const override { throw NotInDouble(); }
    smart_ptr<I_StoredProcedure> get_StoredProcedureByID(u32 id) const override { throw NotInDouble(); }
    void CopyToLocation(const smart_ptr<I_Location>& location, bool withRecords) override { throw NotInDouble(); }
    // The target is another database, which may be a double as well; it then needs overrides for
    // whatever the copying code calls on it.
    void CopyToDatabase(const smart_ptr<I_Database>& target, bool withRecords) override { throw NotInDouble(); }
    void Compact() override { throw NotInDouble(); }
    void Defragment() override { throw NotInDouble(); }
    void Reindex() override { throw NotInDouble(); }
    // Returns a verdict in the interface, but throws here, so an unexpected diagnosis can't pass
    // for a good or a bad result.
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
};

using Stub_Database = Stub_DatabaseOf<I_Database>;

// Storage operations come from the `Stub_StorageOf` base; the overrides here add those of a link.
// A double of a link derives from this class and needs no second storage stub.
class Stub_Link : public Stub_StorageOf<I_Link> {
public:
    // Independent of get_Table(side) and IsBetween below; a double that describes its two tables
    // should make the three agree.
    u16 get_TableCount() const override { throw NotInDouble(); }
    u32 get_LinkID() const override { throw NotInDouble(); }
    bool IsBetween(const smart_ptr<I_Table>& a, const smart_ptr<I_Table>& b) const override { throw NotInDouble(); }
    // The result is an I_DatabaseEx, a different type from the I_Database that `Stub_Database`
    // implements, so an override needs an object with that face.
    smart_ptr<I_DatabaseEx> get_Database() const override { throw NotInDouble(); }
    bool get_StorableFlag() const override { throw NotInDouble(); }
    bool get_IsTemporary() const override { throw NotInDouble(); }
    ELinkType get_LinkType() const override { throw NotInDouble(); }
    const String& get_Name() const override { throw NotInDouble(); }
    void put_Name(const String& name) override { throw NotInDouble(); }
    // Code that deletes records may ask for the rule before it touches any link; the throw then
    // comes from here and not from the deleting operations below.
    EOnDeletion get_OnDelete() const override { throw NotInDouble(); }
    void put_OnDelete(EOnDeletion rule) override { throw NotInDouble(); }
    EOnUpdate get_OnUpdate() const override { throw NotInDouble(); }
    void put_OnUpdate(EOnUpdate rule) override { throw NotInDouble(); }
    smart_ptr<I_Table> get_Table(ELinkSide side) const override { throw NotInDouble(); }
    smart_ptr<I_Table> get_LinkOwner() const override { throw NotInDouble(); }
    void put_LinkOwner(const smart_ptr<I_Table>& owner) override { throw NotInDouble(); }
    // The count and the searches below are separate overrides. If a record has three linked ones,
    // a double should answer 3 here and return a set of three from FindLinked, as nothing ties the
    // two together.
    u32 CountLinked(RecID rec, const smart_ptr<I_Table>& first, const smart_ptr<I_Table>& second,
                    bool fromRight) override {
        throw NotInDouble();
    }
    smart_ptr<ArraySet> FindLinked(RecID rec, const smart_ptr<I_Table>& first, const smart_ptr<I_Table>& second,
                                   bool fromRight) override {
        throw NotInDouble();
    }
    smart_ptr<ArraySet> FindExclusivelyLinked(RecID rec, const smart_ptr<I_Table>& first,
                                              const smart_ptr<I_Table>& second, bool fromRight) override {
        throw NotInDouble();
    }
    // This search and the one for a set of records return a BitSet, while the searches for one
    // record return an ArraySet. The override must name the same type, since the smart pointers
    // don't convert in a return type.
    smart_ptr<BitSet> FindAllLinked(const smart_ptr<I_Table>& first, const smart_ptr<I_Table>& second,
                                    bool fromRight) override {
        throw NotInDouble();
    }
    smart_ptr<BitSet> FindLinkedForSet(const smart_ptr<Set>& records, const smart_ptr<I_Table>& first,
                                       const smart_ptr<I_Table>& second, bool fromRight) override {
        throw NotInDouble();
    }
    // Throws instead of answering false, so a test can't mistake a missing override for an
    // unlinked pair.
    bool IsLinked(const RecIDPair& pair) override { throw NotInDouble(); }
    void LinkRecords(const RecIDPair& pair) override { throw NotInDouble(); }
    void UnlinkRecords(RecID rec, const smart_ptr<I_Table>& table) override { throw NotInDouble(); }
    void UnlinkRecordPair(const RecIDPair& pair) override { throw NotInDouble(); }
    // A double that notes cascades should record `whileDeleting` as well, because the record and
    // table alone don't tell the two kinds of call apart.
    void DeleteLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool whileDeleting) override {
        throw NotInDouble();
    }
    void DeleteAllLinkedRecords(const smart_ptr<I_Table>& table, bool keepPointers) override { throw NotInDouble(); }
    void UpdateLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool asked) override { throw NotInDouble(); }
    // This and IsDeletionAllowedFor are questions, so a double has to choose an answer: true lets
    // the caller go on to the operations above, which then need overrides too.
    bool IsUpdateAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool fromRight) override {
        throw NotInDouble();
    }
    bool IsDeletionAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool fromRight) override {
        throw NotInDouble();
    }
    void FlushWithTables(bool withTables) override { throw NotInDouble(); }
    void MaintainA() override { throw NotInDouble(); }
    void MaintainB() override { throw NotInDouble(); }
    bool Diagnose(I_OStream* stream, u32 verbosity) override { throw NotInDouble(); }
    void Refresh() override { throw NotInDouble(); }
    // A raw pointer, so a double that returns a plugin must keep it alive itself.
    I_ForeignPlugin* get_ForeignPlugin() override { throw NotInDouble(); }
    u64 get_StorageSize() const override { throw NotInDouble(); }
    void StoreProperties() override { throw NotInDouble(); }
    void LoadProperties() override { throw NotInDouble(); }
};

// `ViewConsumerParts` builds on this and overrides only put_SqlObject; its description names a
// view 'v', yet get_Name and get_ID still throw on it.
class Stub_View : public I_View {
public:
    u32 get_ID() const override { throw NotInDouble(); }
    const String& get_Name() const override { throw NotInDouble(); }
    void put_Name(const String& name) override { throw NotInDouble(); }
    const String& get_ViewText() const override { throw NotInDouble(); }
    void put_ViewText(const String& text) override { throw NotInDouble(); }
    smart_ptr<I_Node> get_SqlObject() const override { throw NotInDouble(); }
    // Null takes the compiled query away. `ViewConsumerParts` counts just those calls: null, a
    // query, null leaves its `drops` at 2.
    void put_SqlObject(const smart_ptr<I_Node>& query) override { throw NotInDouble(); }
    smart_ptr<I_Node> get_ColumnList() const override { throw NotInDouble(); }
    void put_ColumnList(const smart_ptr<I_Node>& columns) override { throw NotInDouble(); }
    // The events arrive as u32 here, while a trigger reports its own as u16 from
    // get_TriggeredEvents.
    smart_ptr<I_Trigger> get_InsteadOfTrigger(u32 event) const override { throw NotInDouble(); }
    void CheckTrigger(const smart_ptr<I_Trigger>& trigger) override { throw NotInDouble(); }
    void AddTrigger(const smart_ptr<I_Trigger>& trigger) override { throw NotInDouble(); }
    void RemoveTrigger(const smart_ptr<I_Trigger>& trigger) override { throw NotInDouble(); }
};

// `TriggerParts` overrides the name, time, events, row flag, Reset and Fire; the remaining
// operations throw on it as they do here.
class Stub_Trigger : public I_Trigger {
public:
    i32 get_ID() const override { throw NotInDouble(); }
    // Still throws in `TriggerParts`, so code that asks whether a trigger is enabled before firing
    // it needs a double with one more override.
    bool get_IsEnabled() const override { throw NotInDouble(); }
    void put_IsEnabled(bool enabled) override { throw NotInDouble(); }
    void put_IsActive(bool active) override { throw NotInDouble(); }
    bool get_IsForEachRow() const override { throw NotInDouble(); }
    void put_IsForEachRow(bool forEachRow) override { throw NotInDouble(); }
    // Returned by value, unlike the names of views and procedures, so an override may build the
    // String on the spot, as `TriggerParts` does from its std::string.
    String get_Name() const override { throw NotInDouble(); }
    void put_Name(const String& name) override { throw NotInDouble(); }
    String get_Text() const override { throw NotInDouble(); }
    void put_Text(const String& text) override { throw NotInDouble(); }
    ETriggerTime get_TriggeredTime() const override { throw NotInDouble(); }
    void put_TriggeredTime(ETriggerTime time) override { throw NotInDouble(); }
    u16 get_TriggeredEvents() const override { throw NotInDouble(); }
    // Not overridden by `TriggerParts`: a test changes the events through the public `events`
    // member, since a call through the interface throws.
    void put_TriggeredEvents(u16 events) override { throw NotInDouble(); }
    ETriggeringObject get_TriggeringObjectType() const override { throw NotInDouble(); }
    // Deals in I_TableEx, so a double that overrides this pair needs a table with that face, not a
    // plain I_Table.
    smart_ptr<I_TableEx> get_Table() const override { throw NotInDouble(); }
    void put_Table(const smart_ptr<I_TableEx>& table) override { throw NotInDouble(); }
    smart_ptr<I_View> get_View() const override { throw NotInDouble(); }
    void put_View(const smart_ptr<I_View>& view) override { throw NotInDouble(); }
    // `TriggerParts` counts these calls in `resets`, which shows how often a change notice reached
    // the trigger.
    void Reset() override { throw NotInDouble(); }
    void Compile() override { throw NotInDouble(); }
    // Takes no arguments, so a double can note only that it fired. `TriggerParts` adds its name to
    // a list that several triggers may share, which keeps their firing order: "a" and then "b"
    // gives {"a", "b"}.
    void Fire() override { throw NotInDouble(); }
};

// Has the same shape as the view stub without columns and triggers; `ProcedureConsumerParts`
// overrides only put_SqlObject.
class Stub_StoredProcedure : public I_StoredProcedure {
public:
    u32 get_ID() const override { throw NotInDouble(); }
    const String& get_Name() const override { throw NotInDouble(); }
    void put_Name(const String& name) override { throw NotInDouble(); }
    const String& get_ProcText() const override { throw NotInDouble(); }
    void put_ProcText(const String& text) override { throw NotInDouble(); }
    smart_ptr<I_Node> get_SqlObject() const override { throw NotInDouble(); }
    // As with views, null means the compiled object is dropped; `ProcedureConsumerParts` adds 1
    // for null and 0 for a procedure.
    void put_SqlObject(const smart_ptr<I_Node>& procedure) override { throw NotInDouble(); }
};

}  // namespace kor::test

#pragma GCC diagnostic pop
