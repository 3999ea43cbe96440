/*
 * Gives a table a column whose values are RecIDs in a target table, with the same object acting as
 * the link between the two tables. Set-up settles the link's target, ID and name, then enters it
 * in the link lists of both tables and in the database, and saves its schema item unless the link
 * is temporary or static. Changes of target go through ReplaceTarget, which resets the stored
 * pointers while the old target is still in place. Reading, clearing and diagnosis treat NULL and
 * 0 alike as "points nowhere".
 */
#include "fields/object_ptr_field.h"

#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "frame/names/name_checks.h"
#include "frame/names/unique_names.h"
#include "index/index.h"
#include "kor/database.h"
#include "kshared/base/exception.h"
#include "kshared/io/stream.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_factory.h"
#include "links/conversion/partner_values.h"
#include "search/formula_tasks.h"

namespace kor {

namespace {

template <class Interface>
Interface* As(I_Unknown* object) {
    // A null object gives null, so callers can pass the content of an empty smart pointer
    // unchecked.
    return object != nullptr ? static_cast<Interface*>(object->QueryInterface(Interface::kIID)) : nullptr;
}

I_DatabaseEx* DatabaseOf(const I_Table& table) {
    smart_ptr<I_Database> database = table.get_Database();
    return As<I_DatabaseEx>(database.get());
}

// The text of property `name`, when the container has it.
bool FindText(const smart_ptr<I_PropertyContainer>& properties, const char* name, String& text) {
    // A missing container and a missing property both give false and leave `text` untouched.
    if (!properties) return false;
    smart_ptr<I_Property> property = properties->get_Property(String(name));
    if (!property) return false;
    text = property->get_String();
    return true;
}

// A task lives in the task registry from its making until `Unregister`.
struct RegisteredTask {
    I_Task* task;
    // Runs on every way out of the scope, so a task whose Run throws leaves the registry too.
    ~RegisteredTask() { task->Unregister(); }
};

}  // namespace

// The link starts without a target, with ID 0, an empty name and the set-null rules; AttachLink
// takes an ID of 0 and an empty name to mean that it has to assign them.
KObjectPtr::KObjectPtr(const String& name)
    : Field_Imp(name),
      ObjectPtrLink_Base(nullptr, 0, String(), kOnDeletionSetNull, kOnUpdateSetNull, false),
      mLinkPlugin(new ForeignPlugin) {}

// Let go in the body, while the other members and the base classes still exist.
KObjectPtr::~KObjectPtr() { mLinkPlugin = nullptr; }

// Set-up.

void KObjectPtr::InitNew(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                         const smart_ptr<I_PropertyContainer>& properties) {
    // Needed before the name is looked at, since uniqueness is checked against the other links of
    // this database. The ID and the registration are left to AttachLink.
    if (table) mDatabase = DatabaseOf(*table);
    String name;
    if (FindText(properties, Prop_LinkName::kPropertyName, name)) {
        if (mDatabase) CheckLinkNameIsUnique(*mDatabase, name);
        Link_Imp::mName = name;
    }
    try {
        Field_Imp::InitNew(table, type, flags, properties);
    } catch (...) {
        // The target took the link in while the properties were applied; the field that
        // failed its set-up must not stay in its list.
        if (mTarget != nullptr && !IsOwner(mTarget)) mTarget->RemoveLink(this);
        // Cleared directly and not through ReplaceTarget, which could also rewrite the pointers of
        // the owner's records.
        mTarget = nullptr;
        throw;
    }
}

// Unlike InitNew, this gives the link its ID and registers it in the same call. ID and name are
// settled before the field's own set-up and registration comes last, so a set-up that throws
// leaves nothing registered by this method.
void KObjectPtr::InitDetached(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                              const smart_ptr<I_PropertyContainer>& properties) {
    auto* owner = As<I_TableEx>(table.get());
    if (owner != nullptr) mDatabase = DatabaseOf(*owner);
    if (mDatabase) {
        const smart_ptr<I_TableStorage> storage = owner->get_Storage();
        const bool inMemory = storage && storage->get_StorageType() == kStorageRAM;
        Link_Imp::mID = u32(mDatabase->NextLinkID(inMemory));
        String name;
        if (FindText(properties, Prop_LinkName::kPropertyName, name)) {
            CheckLinkNameIsUnique(*mDatabase, name);
            Link_Imp::mName = name;
        } else {
            // The generated name is built from the ID, so the ID has to be drawn first.
            Link_Imp::mName = MakeUniqueLinkName(*mDatabase, i32(Link_Imp::mID));
        }
    }
    Field_Imp::InitDetached(table, type, flags, properties);
    if (mDatabase) {
        RegisterWithTables(*owner);
        mDatabase->RegisterLink(this);
        SaveLinkItem();
    }
}

// A link of a table to itself is added once, as the owner's; without the comparison the table
// would be handed the same link twice.
void KObjectPtr::RegisterWithTables(I_TableEx& owner) {
    owner.AddLink(this);
    if (mTarget != nullptr && mTarget != &owner) mTarget->AddLink(this);
}

void KObjectPtr::SaveLinkItem() {
    LinkSchemaPart& part = Link_Imp::get_SchemaPart();
    part.put_Owner(As<I_SchemaStorable>(mDatabase));
    // A temporary link still gets its owner above, but no item is written for it.
    if (part.get_Schema() && !mTemporary) part.Save(false);
}

// Completes a link whose field already belongs to a table; without one it does nothing. The order
// matters: mTemporary decides how the ID is drawn, the ID feeds the generated name, and the
// database and the schema item receive the link only once both are set.
void KObjectPtr::AttachLink() {
    const smart_ptr<I_TableEx> owner = get_TableEx();
    if (!owner) return;
    RegisterWithTables(*owner);
    I_DatabaseEx* database = DatabaseOf(*owner);
    if (database == nullptr) return;
    mDatabase = database;
    // While the database is not yet open the link is marked static. This has to precede the last
    // line, which asks the schema part for that state before saving.
    put_VerifyOnLoad(!database->get_IsOpen());
    const smart_ptr<I_TableStorage> storage = owner->get_Storage();
    mTemporary = (storage && storage->get_StorageType() == kStorageRAM) || owner->get_IsTemporary();
    // An ID or a name that the link already has is kept; only the missing ones are made.
    if (Link_Imp::mID == 0) Link_Imp::mID = u32(database->NextLinkID(mTemporary));
    if (Link_Imp::mName.isEmpty()) Link_Imp::mName = MakeUniqueLinkName(*database, i32(Link_Imp::mID));
    database->RegisterLink(this);
    if (!Link_Imp::get_SchemaPart().get_IsStatic()) SaveLinkItem();
}

// The object is two schema items in one, the field's and the link's, and both must carry the same
// flag.
void KObjectPtr::put_VerifyOnLoad(bool verify) {
    I_SchemaStorable_Impl::put_IsStatic(verify);
    Link_Imp::get_SchemaPart().SetOwnStatic(verify);
}

smart_ptr<I_PropertyContainer> KObjectPtr::get_Properties() const {
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(new Prop_OnUpdate(mOnUpdate));
    properties->Add(new Prop_OnDeletion(mOnDelete));
    return properties;
}

void KObjectPtr::ApplyProperties(const smart_ptr<I_PropertyContainer>& properties) {
    if (!properties) return;
    if (smart_ptr<I_Property> target = properties->get_Property(String(Prop_Target::kPropertyName))) {
        // A property holding a null object is valid: it reaches put_Target as a null table and
        // clears the target.
        smart_ptr<I_Unknown> object = target->get_I_Unknown();
        put_Target(smart_ptr<I_Table>(As<I_Table>(object.get())));
    }
    // The link's item is written whole when the link is attached, so nothing is stored here.
    if (smart_ptr<I_Property> rule = properties->get_Property(String(Prop_OnDeletion::kPropertyName)))
        mOnDelete = EOnDeletion(u32(rule->get_Long()));
}

// Target and rules.

I_Table* KObjectPtr::Target() const { return mTarget; }

smart_ptr<I_Table> KObjectPtr::get_Target() const { return smart_ptr<I_Table>(Target()); }

// False for a null table and for a field that has no record yet, so a caller cannot take "no
// owner" for a match.
bool KObjectPtr::IsOwner(const I_Table* table) const {
    if (table == nullptr || mRecord == nullptr) return false;
    const smart_ptr<I_Table> owner = Field_Imp::get_Table();
    return owner.get() == table;
}

// The setters ask this before they touch the schema. A field without an owner passes; one in a
// temporary table does not.
bool KObjectPtr::get_CanWriteLinkItem() const {
    const LinkSchemaPart& part = Link_Imp::get_SchemaPart();
    if (!part.get_CanWriteProperty()) return false;
    const smart_ptr<I_Table> owner = Field_Imp::get_Table();
    return !owner || !owner->get_IsTemporary();
}

void KObjectPtr::put_Target(const smart_ptr<I_Table>& table) {
    auto* target = As<I_TableEx>(table.get());
    // A null table is allowed and means no target; only a table that lacks the engine's interface
    // is refused.
    if (table && target == nullptr)
        throw xInternalError(err::kInvalidParameter, "KObjectPtr::put_Target", "needs a table of the engine");
    // Without this return, setting the same target again would make ReplaceTarget wipe every
    // pointer in the column.
    if (target == mTarget) return;
    ReplaceTarget(table);
    if (get_CanWriteLinkItem()) {
        LinkSchemaPart& part = Link_Imp::get_SchemaPart();
        part.get_Schema()->put_LongProperty(&part, schema_kind::kLinkRightTable, table ? table->get_ID() : 0);
    }
}

void KObjectPtr::ReplaceTarget(const smart_ptr<I_Table>& table) {
    const smart_ptr<I_TableEx> owner = get_TableEx();
    // The stored RecIDs name records of the old table and would point at unrelated records of the
    // new one, so they are reset first. While the schema loads they are left alone, and an empty
    // table has none.
    if (mTarget != nullptr) {
        // A unique index holds one 0 but any number of NULLs.
        if (!Link_Imp::get_SchemaPart().get_IsLoading() && owner && owner->get_RecordCount() != 0)
            FillValues(owner->SelectAllRecords(), ZeroPointer());
        I_TableEx* old = mTarget;
        // Cleared before RemoveLink, so that anything the old table asks during that call finds
        // the link already without a target.
        mTarget = nullptr;
        // The old table leaves the link even while the schema is read, or it would go on
        // asking the link about its deletions. A link of a table to itself stays in that
        // table's list as the owner's.
        if (old != owner.get()) old->RemoveLink(this);
    }
    mTarget = As<I_TableEx>(table.get());
    if (mTarget != nullptr && mTarget != owner.get()) mTarget->AddLink(this);
}

void KObjectPtr::put_OnDeletion(EOnDeletion rule) {
    // The set-default rule is never kept by this setter: passing kOnDeletionSetDefault stores and
    // saves kOnDeletionSetNull.
    mOnDelete = rule == kOnDeletionSetDefault ? kOnDeletionSetNull : rule;
    if (get_CanWriteLinkItem()) {
        LinkSchemaPart& part = Link_Imp::get_SchemaPart();
        part.get_Schema()->put_LongProperty(&part, schema_kind::kLinkDeletionControl, i32(mOnDelete));
    }
}

// A missing value, a NULL and a stored 0 all come back as 0.
RecID KObjectPtr::get_TargetRecID() const {
    if (!mValue || mValue->get_IsNull()) return 0;
    return mValue->get_ULong();
}

// Accepts only an existing record of the target; 0 is refused, so a pointer cannot be cleared this
// way.
void KObjectPtr::put_TargetRecID(RecID rec) {
    if (mTarget == nullptr || rec == 0 || !mTarget->IsRecordExists(rec))
        throw xLinkError(err::kDeletionRestricted, LinkName());
    put_Value(PointerValue(rec));
}

// `keyField` must belong to the target table and `keyValuesField` to the owner. Both are checked
// before any pointer is filled, so swapped arguments throw and change nothing.
void KObjectPtr::FillFromKeys(const smart_ptr<I_Field>& keyField, const smart_ptr<I_Field>& keyValuesField) {
    const smart_ptr<I_FieldEx> key = keyField ? query_interface<I_FieldEx>(keyField) : nullptr;
    const smart_ptr<I_FieldEx> keyValues = keyValuesField ? query_interface<I_FieldEx>(keyValuesField) : nullptr;
    if (!key || !keyValues) throw xInternalError(err::kNullArgument, "KObjectPtr::FillFromKeys");
    // Keys from another table would name records that are not the target's.
    const smart_ptr<I_Table> keyTable = key->get_Table();
    if (!IsTarget(keyTable.get()))
        throw xLinkError(err::kTableNotInLink, keyTable ? keyTable->get_Name() : String(), LinkName());
    const smart_ptr<I_Table> valuesTable = keyValues->get_Table();
    if (!IsOwner(valuesTable.get()))
        throw xLinkError(err::kTableNotInLink, valuesTable ? valuesTable->get_Name() : String(), LinkName());
    FillObjectPtrValues(smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(this)), key, keyValues);
}

// Values.

smart_ptr<I_Value> KObjectPtr::PointerValue(RecID rec) const {
    // Works on a copy, so that building a pointer leaves the field's current value as it was.
    // Before set-up there is no value to clone, and the factory makes one.
    smart_ptr<I_Value> value = mValue ? mValue->Clone(false) : internal::CreateValue(kTypeObjectPtr);
    value->put_IsNull(false);
    value->put_ULong(rec);
    return value;
}

// NULL where the value allows it, otherwise the pointer 0.
smart_ptr<I_Value> KObjectPtr::ClearedValue() const {
    smart_ptr<I_Value> value = PointerValue(0);
    if (value->get_IsNullable()) value->put_IsNull(true);
    return value;
}

// Resetting three records of a unique column to 0 would put the same key in its index three times,
// while three NULLs do not collide.
smart_ptr<I_Value> KObjectPtr::ZeroPointer() const { return get_Unique() ? ClearedValue() : PointerValue(0); }

// Reads into a clone, so the field's current value is not disturbed.
RecID KObjectPtr::ReadPointer(RecID rec) {
    const smart_ptr<I_Value> value = mValue->Clone(false);
    ReadRecValue(rec, value);
    return value->get_IsNull() ? 0 : value->get_ULong();
}

void KObjectPtr::FillValues(const smart_ptr<Set>& records, const smart_ptr<I_Value>& value) {
    smart_ptr<ApplyFormula> task = new ApplyFormula(this, new ReplaceFormula(value), records, String());
    // Declared after `task`, so it is destroyed first and the raw pointer is still valid when it
    // unregisters.
    RegisteredTask registered{task.get()};
    task->Run();
}

// Diagnosis.

bool KObjectPtr::DiagnoseLink(I_OStream* stream, u32 verbosity) {
    const smart_ptr<I_Table> owner = Field_Imp::get_Table();
    String title = Field_Imp::get_Name() + String("(") + LinkName() + String(") - ");
    title += owner ? owner->get_Name() : String();
    title += String("->");
    title += mTarget != nullptr ? mTarget->get_Name() : String("NULL");
    DiagnoseReporter section(stream, verbosity, 2, title);
    // A section of the second level shows from verbosity 1.
    const bool writing = stream != nullptr && verbosity >= 1;
    bool allRight = true;
    if (mTarget == nullptr) {
        if (writing) {
            stream->WriteText("Target table is NULL");
            stream->WriteChar('\n');
        }
    } else if (owner) {
        const smart_ptr<BitSet> records = owner->SelectAllRecords();
        const smart_ptr<I_Value> value = mValue->Clone(false);
        const u32 last = records->get_MaxValue();
        // The search gives 0 when no bit is left. The comparison with `last` keeps it from
        // starting beyond the set: with `last` 64, record 64 ends the loop and 65 is never asked
        // for.
        for (RecID rec = records->FindNext_1_Bit(1); rec != 0;
             rec = rec < last ? records->FindNext_1_Bit(rec + 1) : 0) {
            ReadRecValue(rec, value);
            if (value->get_IsNull()) continue;
            const RecID pointer = value->get_ULong();
            if (pointer == 0 || mTarget->IsRecordExists(pointer)) continue;
            allRight = false;
            // Verbosity governs only the listing. The walk goes on after a bad pointer, so that
            // each one can be listed.
            if (stream != nullptr && verbosity > 2) {
                stream->WriteUNumber(rec);
                stream->WriteText(" - Target table RecID: ");
                stream->WriteUNumber(pointer);
                stream->WriteText(" - does not exist");
                stream->WriteChar('\n');
            }
        }
    }
    section.put_Result(allRight);
    return allRight;
}

}  // namespace kor
