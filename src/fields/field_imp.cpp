/*
 * Carries what every column has in common, from set-up through renaming and flags to index upkeep
 * and the ciphers of its files. Set-up binds the field to its table's record buffer, then makes
 * the value objects, the storage and the storage master, each step reading what the one before it
 * left. The flags live in the storage, so a change of flag goes there first and is then copied to
 * the schema row. Indexed and Unique take a detour: the setters make or drop a constraint in the
 * table's list, and the constraint switches the flags back through the field. The public setters
 * first refuse a field that is dropped or whose database is closed.
 */
#include "fields/field_imp.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "database/schema/schema_on_sys_tables.h"
#include "fields/calculated/stored_texts.h"
#include "fields/fld_storage.h"
#include "fields/storage_master.h"
#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/hash_map.h"
#include "frame/identifier.h"
#include "frame/within_memory.h"
#include "index/index.h"
#include "kor/database.h"
#include "kor/method.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/bit_set.h"
#include "storage/file_ciphers.h"

namespace kor {

namespace {

// While it lives, the rows and properties the schema writes do not count as its changes.
class UncountedSchemaChanges {
public:
    // With a schema of another class, or none, the cast gives null and the object does nothing for
    // its whole life.
    explicit UncountedSchemaChanges(const smart_ptr<I_Schema>& schema)
        : mSchema(dynamic_cast<Schema_OnSysTables*>(schema.get())),
          mCounted(mSchema != nullptr && mSchema->get_CountsChanges()) {
        if (mSchema) mSchema->put_CountsChanges(false);
    }
    // Puts back the setting it found, not plain true, so these objects can nest: an inner one
    // finds false and leaves false for the outer one to restore.
    ~UncountedSchemaChanges() {
        if (mSchema) mSchema->put_CountsChanges(mCounted);
    }
    UncountedSchemaChanges(const UncountedSchemaChanges&) = delete;
    UncountedSchemaChanges& operator=(const UncountedSchemaChanges&) = delete;

private:
    // Must stay declared before `mCounted`, whose initializer reads it; members are initialized in
    // the order of declaration.
    smart_ptr<Schema_OnSysTables> mSchema;
    bool mCounted;
};

}  // namespace

namespace {

// Either this property or the SQL one marks a field as calculated in `MakeFlags`.
constexpr const char* kMethodTreeProperty = "METHOD_TREE";

// Null in gives null out, so a caller can pass an unchecked `get()` and test the result once.
template <class Interface>
Interface* As(I_Unknown* object) {
    return object != nullptr ? static_cast<Interface*>(object->QueryInterface(Interface::kIID)) : nullptr;
}

// The constraint list of a table; a table without one cannot keep its fields indexed.
smart_ptr<I_Constrainable> ConstraintsOf(const smart_ptr<I_Table>& table) {
    smart_ptr<I_Constrainable> constraints = table ? query_interface<I_Constrainable>(table) : nullptr;
    if (!constraints) throw xInternalError(err::kInvalidParameter, "A field's table keeps no constraints");
    return constraints;
}

}  // namespace

smart_ptr<I_Constraint> FindFieldConstraint(const smart_ptr<I_Table>& table, EConstraintKind kind,
                                            const smart_ptr<I_FieldEx>& field) {
    const smart_ptr<I_Constrainable> constraints = table ? query_interface<I_Constrainable>(table) : nullptr;
    if (!constraints || !field) return nullptr;
    // Fields are compared by address, and the address of a field differs between its base
    // interfaces. Casting to `I_Field` first makes it comparable with what a constraint returns.
    const I_Field* wanted = static_cast<const I_Field*>(field.get());
    // Constraints and their fields are numbered from 1. A constraint over two fields is passed
    // over even when `field` is one of them, since it does not make this field alone indexed or
    // unique.
    for (u16 i = 1, n = constraints->get_ConstraintCount(); i <= n; ++i) {
        smart_ptr<I_Constraint> constraint = constraints->get_Constraint(i);
        if (constraint && constraint->get_Kind() == kind && constraint->get_FieldCount() == 1 &&
            constraint->get_Field(1).get() == wanted)
            return constraint;
    }
    return nullptr;
}

// The field starts without an owner, storage or values; `put_Table` sets the owner later, and
// until the storage exists every flag reads as clear.
Field_Imp::Field_Imp(String name) : I_SchemaStorable_Impl(nullptr, schema_kind::kField), mName(std::move(name)) {}

// ---------------------------------------------------------------------------------------------
// Dropped fields

void Field_Imp::MarkDropped() {
    // `mTableGone` stays false, so `ThrowDropped` words the refusal as a drop and can still name
    // the table through `mRecord`.
    mDropped.store(true, std::memory_order_relaxed);
    // Every read and write of a record's value goes through the master: without one, each is
    // refused by `Master`, at no cost to a field that stays.
    mStorageMaster = nullptr;
}

void Field_Imp::MarkTableGone(I_Record& record) noexcept {
    for (u16 i = 1, n = record.get_FieldCount(); i <= n; ++i) {
        auto* field = dynamic_cast<Field_Imp*>(record.get_Field(i).get());
        // A buffer can also list fields bound to another buffer; those still have their table and
        // must go on working.
        if (field == nullptr || field->mRecord != &record) continue;
        // Stricter than the dropped mark alone: `get_IsNull` and `get_Value` refuse on this flag,
        // while a field that was merely dropped still answers them.
        field->mTableGone = true;
        field->mDropped.store(true, std::memory_order_relaxed);
        // The buffer is borrowed and about to go. With null here `get_Table` answers null instead
        // of following a dangling pointer.
        field->mRecord = nullptr;
    }
}

void Field_Imp::ThrowDropped() const {
    // Tested first because `MarkTableGone` has cleared `mRecord`, so there is no table left to
    // name in the message below.
    if (mTableGone) {
        std::u16string message = u"Field \"";
        message += get_Name().view();
        message +=
            u"\" shows no rows any more: the rows it showed stood in a table that is gone, as a cursor's do "
            u"after Requery or Close. Ask the cursor, or the table, for its fields again.";
        throw xWordedError(err::kFieldNotFound, std::move(message));
    }
    const smart_ptr<I_Record> record = get_Record();
    const smart_ptr<I_Table> table = record ? record->get_Table() : nullptr;
    std::u16string message = u"Field \"";
    message += get_Name().view();
    message += u"\" was dropped from table \"";
    if (table) message += table->get_Name().view();
    message += u"\": it holds no values and takes no settings. Take the table's fields from the table again.";
    throw xWordedError(err::kFieldNotFound, std::move(message));
}

void Field_Imp::RequireInOpenDatabase() const {
    // The drop comes first, so a field that is both dropped and in a closed database is refused as
    // dropped. A field that has no storage yet passes both tests.
    RequireNotDropped();
    const auto* storage = FldStorage::Of(get_Storage().get());
    if (storage == nullptr || !storage->get_LeftTable()) return;
    const smart_ptr<I_Table> table = get_Table();
    std::u16string message = u"Field \"";
    message += get_Name().view();
    message += u"\" of table \"";
    if (table) message += table->get_Name().view();
    message +=
        u"\" has no records to search and takes no settings: its database was closed. Open the database "
        u"and take the field from it again.";
    throw xWordedError(err::kDatabaseNotOpen, std::move(message));
}

// The master was made over the storage, so it is let go before it. `mRecord` is only borrowed and
// is not released.
Field_Imp::~Field_Imp() {
    mDefaultValue = nullptr;
    mOldValue = nullptr;
    mValue = nullptr;
    mStorageMaster = nullptr;
    mStorage = nullptr;
}

// Set-up.

void Field_Imp::InitNew(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                        const smart_ptr<I_PropertyContainer>& properties) {
    // The order matters. The effective flags choose the value class and go into the storage; the
    // storage finds the table's storage through `mRecord`, which `put_Table` sets; the master
    // reads the type from `mValue` and the flags from the storage.
    const u16 effective = MakeFlags(flags, properties);
    put_Table(table);
    CreateValue(type, effective, properties);
    CreateStorage(effective);
    if (properties) ApplyProperties(properties);
    CreateStorageMaster();
    PrepareStorage(false);
}

void Field_Imp::InitDetached(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                             const smart_ptr<I_PropertyContainer>& properties) {
    const u16 effective = MakeFlags(flags, properties);
    auto* tableEx = As<I_TableEx>(table.get());
    if (tableEx == nullptr) throw xInternalError(err::kInvalidParameter, "Field_Imp::InitDetached() without a table");
    // Only the buffer pointer is taken. Unlike `put_Table`, this neither adds the field to the
    // record nor uses up a field ID nor sets an owner, so the table's columns stay as they were.
    mRecord = tableEx->get_Record().get();
    CreateValue(type, effective, properties);
    CreateStorage(effective);
    if (properties) ApplyProperties(properties);
    CreateStorageMaster();
    // Set before the files are initialised, because the files go by the field's ID, as the renames
    // in `put_ID` show. The index is not initialised for a detached field.
    mID = kDetachedFieldID;
    if (FldStorage* storage = get_FldStorage()) {
        storage->InitDataFile();
        storage->InitNullFile();
    }
}

void Field_Imp::put_Table(const smart_ptr<I_Table>& table) {
    // A null table is accepted and leaves the field unbound, while a table that lacks the
    // interface or a buffer is an error.
    if (!table) return;
    auto* tableEx = As<I_TableEx>(table.get());
    if (tableEx == nullptr) throw xInternalError(err::kInvalidParameter, "Field_Imp::put_Table() without I_TableEx");
    smart_ptr<I_Record> record = tableEx->get_Record();
    if (!record) throw xInternalError(err::kInvalidParameter, "Field_Imp::put_Table() without a record buffer");
    // The table keeps its record buffer alive as long as it holds the field.
    mRecord = record.get();
    put_IsStatic(tableEx->get_IsStatic());
    mRecord->AddField(this);
    // Zero means no ID yet. A field that already has one keeps its ID and position. The position
    // is read after `AddField`, so it counts the field itself: added to a buffer of three, it gets
    // position 4.
    if (mID == 0) {
        mID = tableEx->get_NextFieldID();
        mPosition = mRecord->get_FieldCount();
    }
    put_Owner(As<I_SchemaStorable>(table.get()));
}

void Field_Imp::CreateStorage(u16 flags) {
    // A storage that is already there stays, with its own flags, and `flags` is then ignored.
    if (mStorage) return;
    smart_ptr<I_TableEx> table = get_TableEx();
    smart_ptr<I_TableStorage> tableStorage = table ? table->get_Storage() : nullptr;
    mStorage = new FldStorage(this, tableStorage.get(), flags);
}

void Field_Imp::CreateStorageMaster() {
    // The master is chosen for the type, nullability and method flag of this moment. A later
    // change to one of them needs a new master, which is why `put_Nullable` calls `RebuildValues`.
    mStorageMaster = CreateFldStorageMaster(get_Type(), get_Nullable(), get_IsMethod(), mStorage);
}

u16 Field_Imp::MakeFlags(u16 requested, const smart_ptr<I_PropertyContainer>& properties) const {
    // The order settles conflicts. A request for Unique alone becomes Unique with Indexed; if the
    // class forbids Indexed, that bit is cleared afterwards and the last test clears Unique too,
    // leaving neither. Forbidden bits go after the requested and implied ones are in, so nobody
    // can ask for them.
    u16 flags = get_FixedOnFlags() | requested;
    if (flags & kFieldUnique) flags |= kFieldIndexed;
    if (properties && !properties->get_IsEmpty() &&
        (properties->get_Property(String(Prop_MethodSql::kPropertyName)) ||
         properties->get_Property(String(kMethodTreeProperty))))
        flags |= kFieldMethod;
    flags &= u16(~get_FixedOffFlags());
    if (!(flags & kFieldIndexed)) flags &= u16(~kFieldUnique);
    return flags;
}

void Field_Imp::PrepareStorage(bool create) {
    // A field whose storage is of another class, or missing, has no files to prepare here.
    FldStorage* storage = get_FldStorage();
    if (storage == nullptr) return;
    storage->InitDataFile();
    storage->InitNullFile();
    storage->InitIndex(create);
}

// Identity.

VALUE_TYPE Field_Imp::get_Type() const { return mValue ? mValue->get_Type() : kTypeEmpty; }

String Field_Imp::get_TypeString(const char* localeName) const {
    return mValue ? String(mValue->get_TypeString(localeName)) : String();
}

smart_ptr<I_Table> Field_Imp::get_Table() const { return mRecord != nullptr ? mRecord->get_Table() : nullptr; }

smart_ptr<I_TableEx> Field_Imp::get_TableEx() const {
    smart_ptr<I_Table> table = get_Table();
    return As<I_TableEx>(table.get());
}

bool Field_Imp::get_CanWriteSchema() const {
    if (!get_CanWriteProperty()) return false;
    smart_ptr<I_Table> table = get_Table();
    return table && !table->get_IsTemporary();
}

void Field_Imp::WriteSchemaLong(SchemaKind kind, i32 value) {
    // Does nothing when the field may not write its schema or its table is temporary, so the
    // setters call it without testing.
    if (get_CanWriteSchema()) get_Schema()->put_LongProperty(this, kind, value);
}

void Field_Imp::WriteSchemaText(SchemaKind kind, const String& text) {
    if (get_CanWriteSchema()) get_Schema()->put_Property(this, kind, text);
}

void Field_Imp::put_Name(const String& name) {
    RequireInOpenDatabase();
    // The comparison ignores case, so renaming "Total" to "TOTAL" returns here and keeps the old
    // spelling.
    if (name.caseCompare(mName) == 0) return;
    // A name the schema keeps is one that SQL and the lookups can name again; the columns of a
    // result, which no schema keeps, take the texts of their expressions.
    if (!mIsMirror && get_CanWriteSchema() && !IsValidIdentifier(name)) throw xFieldError(err::kInvalidFieldName, name);
    smart_ptr<I_Table> table = get_Table();
    if (table) {
        smart_ptr<I_Field> other = table->get_Field(name);
        if (other && other.get() != static_cast<I_Field*>(this)) throw xFieldError(err::kFieldNameNotUnique, name);
    }
    // Made while the old name still stands and checked once the new one is in place. A mirror is
    // left out: its name is not the one the schema keeps.
    std::optional<StoredTexts> texts;
    if (table && !mIsMirror) texts.emplace(*table);
    // A copy, because `mName` is overwritten next and both the map and the undo below still need
    // the old text.
    const String old = mName;
    mName = name;
    // The map keeps a pointer to the name it finds the field by: the field's own.
    if (mRecord != nullptr) mRecord->get_NameMap().Rename(old, mName, static_cast<I_FieldEx*>(this));
    // Both the check of the stored texts and the schema write may throw. The field and the map
    // already carry the new name by then, so the catch puts both back before passing the error on.
    try {
        if (texts) texts->CheckStillCompile();
        if (!mIsMirror) WriteSchemaText(field_property::kName, name);
    } catch (...) {
        const String refused = mName;
        mName = old;
        if (mRecord != nullptr) mRecord->get_NameMap().Rename(refused, mName, static_cast<I_FieldEx*>(this));
        throw;
    }
}

void Field_Imp::put_ID(u16 id) {
    // The new ID must be in place before the renames, since the files are named after it.
    mID = id;
    if (FldStorage* storage = get_FldStorage()) {
        storage->RenameDataFile();
        storage->RenameNullFile();
        storage->RenameIndex();
    }
    WriteSchemaLong(field_property::kFieldID, id);
}

void Field_Imp::put_Position(u16 position) {
    mPosition = position;
    WriteSchemaLong(field_property::kFieldIndex, position);
}

smart_ptr<I_PropertyContainer> Field_Imp::get_Properties() const {
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    smart_ptr<I_Method> method = get_Method();
    // Only an SQL formula is handed out. Any other field gets an empty container, not null.
    if (method && method->get_Kind() == kMethodSql) properties->Add(new Prop_MethodSql(method->get_Text()));
    return properties;
}

// Flags.

FldStorage* Field_Imp::get_FldStorage() const { return FldStorage::Of(mStorage.get()); }

bool Field_Imp::get_IsCalculated() const {
    return get_IsMethod() && get_Type() != kTypeRecID && get_Type() != kTypeOID;
}

void Field_Imp::put_Nullable(bool nullable) {
    RequireInOpenDatabase();
    if (get_Nullable() == nullable || !mStorage) return;
    // Where the class fixes the flag one way, a request for the other is ignored without an error.
    if (nullable && (get_FixedOffFlags() & kFieldNullable)) return;
    if (!nullable && (get_FixedOnFlags() & kFieldNullable)) return;
    if (nullable)
        mStorage->SetNullable();
    else
        mStorage->ClearNullable();
    // Runs after the flag has changed, because the value class and the master are picked from the
    // present flags.
    RebuildValues();
    WriteSchemaLong(field_property::kNullable, nullable ? 1 : 0);
}

// Index upkeep.

// A field is indexed or unique because its table keeps an index or unique constraint over
// it; the constraint, when the table puts it in force or takes it out, switches the flags
// through `put_IndexedFlag` and `put_UniqueFlag`.

void Field_Imp::put_Indexed(bool indexed) {
    RequireInOpenDatabase();
    if (get_Indexed() == indexed) return;
    if (indexed) {
        if (get_FixedOffFlags() & kFieldIndexed) return;
        MakeKeyConstraint(kConstraintIndex, nullptr);
    } else {
        // For example, a field indexed only through its unique constraint has no index constraint
        // to find and is still unique, so clearing Indexed changes nothing and it stays indexed.
        if (get_FixedOnFlags() & kFieldIndexed) return;
        // A unique field keeps its index: only its own index constraint goes. An index that
        // outlived the unique constraint that made it has no constraint of its own.
        if (smart_ptr<I_Constraint> constraint = FindOwnConstraint(kConstraintIndex))
            ConstraintsOf(get_Table())->DropConstraint(constraint);
        else if (!get_Unique())
            put_IndexedFlag(false);
    }
    if (!get_IsLoading()) WriteIndexFlags();
}

void Field_Imp::put_Unique(bool unique) {
    RequireInOpenDatabase();
    if (get_Unique() == unique) return;
    if (unique) {
        // Unique cannot do without an index, so a class that forbids either bit cannot have it.
        if (get_FixedOffFlags() & (kFieldUnique | kFieldIndexed)) return;
        MakeKeyConstraint(kConstraintUnique, nullptr);
    } else {
        if (get_FixedOnFlags() & kFieldUnique) return;
        if (smart_ptr<I_Constraint> constraint = FindOwnConstraint(kConstraintUnique))
            ConstraintsOf(get_Table())->DropConstraint(constraint);
    }
    if (!get_IsLoading()) WriteIndexFlags();
}

void Field_Imp::MakeEngineIndex() {
    // Any index will do, a unique one included, so nothing is made twice.
    if (get_Indexed() || (get_FixedOffFlags() & kFieldIndexed)) return;
    // The index is the engine's own: a plan made before it answers as one made after it, so the
    // schema rows it writes do not count as changes.
    const UncountedSchemaChanges uncounted(get_Schema());
    MakeKeyConstraint(kConstraintIndex, nullptr, kConstraintOfEngine);
    // `uncounted` lives to the end of the method, so these writes are covered too, and the
    // schema's setting comes back even if making the constraint throws.
    if (!get_IsLoading()) WriteIndexFlags();
}

void Field_Imp::AddIndexConstraint(const smart_ptr<I_TableEx>& table) {
    // A unique field gets just the unique constraint, which brings the index with it.
    const EConstraintKind kind = get_Unique() ? kConstraintUnique : kConstraintIndex;
    if (!get_Indexed()) return;
    // The field's own table is passed on explicitly rather than as null: `MakeKeyConstraint` then
    // lists the constraint but does not activate it.
    const smart_ptr<I_TableEx> target = table ? table : get_TableEx();
    // A table that puts its constraints together again already holds those it kept.
    if (FindFieldConstraint(target, kind, smart_ptr<I_FieldEx>(this))) return;
    MakeKeyConstraint(kind, target);
}

smart_ptr<I_Constraint> Field_Imp::AddTableConstraint(const String& name, EConstraintKind kind, bool temporary,
                                                      const smart_ptr<I_PropertyContainer>& properties) {
    const smart_ptr<I_Table> table = get_Table();
    if (!table) throw xInternalError(err::kInvalidParameter, "Field_Imp::AddTableConstraint() without a table");
    // The factory enters the constraint into the table's list.
    return CreateConstraint(table, name, kind, kConstraintOfField, temporary, properties);
}

smart_ptr<I_Constraint> Field_Imp::FindOwnConstraint(EConstraintKind kind) const {
    return FindFieldConstraint(get_Table(), kind, smart_ptr<I_FieldEx>(const_cast<Field_Imp*>(this)));
}

// `target` picks one of three ways. Null makes the constraint in the field's own table and puts it
// in force at once; the field's own table only lists it; another table gets a constraint made over
// this field and entered into its list.
smart_ptr<I_Constraint> Field_Imp::MakeKeyConstraint(EConstraintKind kind, const smart_ptr<I_TableEx>& target,
                                                     EConstraintLevel level) {
    const smart_ptr<I_Table> table = get_Table();
    const smart_ptr<I_Constrainable> own = ConstraintsOf(table);
    const smart_ptr<I_Unknown> self(static_cast<I_FieldEx*>(this));
    const smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    if (kind == kConstraintUnique)
        properties->Add(make_counted<Prop_Unique>(self));
    else
        properties->Add(make_counted<Prop_Indexed>(self));

    const bool elsewhere = target && static_cast<I_Table*>(target.get()) != table.get();
    if (!elsewhere) {
        const smart_ptr<I_Constraint> made =
            CreateConstraint(table, String(), kind, level, table->get_IsTemporary(), properties);
        // Putting it in force builds the index; a refusal takes it out of the list again.
        if (!target) own->ActivateConstraint(made);
        return made;
    }
    // Made over the field's own table without entering its list, then entered into the other.
    smart_ptr<I_Constraint> made;
    // The factory enters what it makes into the table's list, and this switch holds that off. It
    // must be turned back on both ways out, or the table would go on ignoring its later
    // constraints.
    own->put_IgnoreConstraints(true);
    try {
        made = CreateConstraint(table, String(), kind, kConstraintOfField, table->get_IsTemporary(), properties);
    } catch (...) {
        own->put_IgnoreConstraints(false);
        throw;
    }
    own->put_IgnoreConstraints(false);
    ConstraintsOf(target)->AddConstraint(made);
    return made;
}

void Field_Imp::WriteIndexFlags() {
    smart_ptr<I_Table> table = get_Table();
    const smart_ptr<I_Database> database = table ? table->get_Database() : nullptr;
    // With the database closed there is no schema to write to, so the call ends quietly; this lets
    // an index be taken away at that stage.
    if (database && !database->get_IsOpen()) return;
    WriteSchemaLong(field_property::kIndexed, get_Indexed() ? 1 : 0);
    WriteSchemaLong(field_property::kUnique, get_Unique() ? 1 : 0);
}

void Field_Imp::put_IndexedFlag(bool indexed) {
    if (!mStorage) return;
    if (indexed)
        mStorage->SetIndexed();
    else
        mStorage->ClearIndexed();
    // Writes what the storage now says rather than the argument, so that the row cannot differ
    // from the flag in use.
    WriteSchemaLong(field_property::kIndexed, get_Indexed() ? 1 : 0);
}

void Field_Imp::put_UniqueFlag(bool unique) {
    if (!mStorage) return;
    if (unique)
        mStorage->SetUnique();
    else
        mStorage->ClearUnique();
    // The stored flags follow the storage's, so that a reopened field has the same index.
    WriteSchemaLong(field_property::kIndexed, get_Indexed() ? 1 : 0);
    WriteSchemaLong(field_property::kUnique, get_Unique() ? 1 : 0);
}

void Field_Imp::OpenIndex() {
    // Called for its effect of bringing the index up; the result is not needed.
    if (get_Indexed() && mStorage) mStorage->get_Index(true);
}

void Field_Imp::Reindex() {
    RequireInOpenDatabase();
    if (mStorage) mStorage->Reindex();
}

void Field_Imp::AddToIndex(RecID rec) {
    smart_ptr<I_Index> index = mStorage ? mStorage->get_Index(true) : nullptr;
    if (!index) return;
    // A calculated field has no stored value, so its key is worked out for `rec` into `mValue`,
    // replacing what was there. For a stored field the caller must already have the record's value
    // in `mValue`.
    if (get_IsMethod()) {
        if (smart_ptr<I_Method> method = get_Method()) method->CalculateValue(rec, mValue);
    }
    index->Insert(mValue.get(), rec);
}

void Field_Imp::RemoveFromIndex(RecID rec, bool useOldValue) {
    smart_ptr<I_Index> index = mStorage ? mStorage->get_Index(true) : nullptr;
    // The key must be the one the record was entered under. If a stored 5 was changed to 7,
    // `mValue` holds 7 and the entry is found only through the old value, 5.
    const smart_ptr<I_Value>& value = useOldValue ? mOldValue : mValue;
    if (get_IsMethod()) {
        if (smart_ptr<I_Method> method = get_Method()) method->CalculateValue(rec, value);
    }
    if (index) index->Remove(value.get(), rec);
}

EIndexKind Field_Imp::get_IndexKind() const { return get_Unique() ? EIndexKind::kUnique : EIndexKind::kNotUnique; }

// Searches.

smart_ptr<BitSet> Field_Imp::FindNotNullsInTable(const smart_ptr<BitSet>& selection) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        smart_ptr<I_Table> table = get_Table();
        if (!table) return nullptr;
        // The selection is turned round first and then narrowed. In a table with records 1 to 5, a
        // selection of 2 and 4 leaves 1, 3 and 5; if record 3 is NULL, the answer is 1 and 5.
        return FindNotNulls(table->SelectAllRecordsExcept(selection));
    });
}

// Storage and formula.

smart_ptr<I_Method> Field_Imp::get_Method() const {
    FldStorage* storage = get_FldStorage();
    return storage != nullptr ? storage->get_Method() : nullptr;
}

String Field_Imp::get_MethodText() const {
    smart_ptr<I_Method> method = get_Method();
    return method ? method->get_Text() : String();
}

void Field_Imp::put_MethodText(const String& text) {
    RequireInOpenDatabase();
    const smart_ptr<I_Method> method = get_Method();
    // A stored field has values of its own and no formula to take the text.
    if (!method)
        throw xFeatureError(err::kFeatureNotSupported,
                            "a formula for the stored field \"" + mName +
                                "\": a field is calculated from when it is added with its formula; drop it and add "
                                "it again with one");
    method->put_Text(text);
}

smart_ptr<I_FieldEx> Field_Imp::get_StorageField() const { return mStorage ? mStorage->get_Field() : nullptr; }

bool Field_Imp::Diagnose(I_OStream* stream, u32 verbosity) {
    String title("Field: ");
    title += mName;
    title += String(" , type ");
    // The locale is fixed, so the report names types the same way whatever the database uses.
    title += get_TypeString("en_US");
    DiagnoseReporter section(stream, verbosity, 3, title);
    const bool allRight = DiagnoseIndex(stream, verbosity);
    section.put_Result(allRight);
    return allRight;
}

bool Field_Imp::DiagnoseIndex(I_OStream* stream, u32 verbosity) {
    if (!get_Indexed() || !mStorage) return true;
    smart_ptr<I_Index> index = mStorage->get_Index(true);
    return !index || index->Diagnose(stream, verbosity);
}

void Field_Imp::AttachEncryptionToFile(I_File* file, bool mark) {
    // Without the key the file gets a refusal instead of ciphers, so that encrypted pages are not
    // read as plain ones. A field that is not encrypted passes null ciphers to the other branch.
    if (LacksItsKey())
        AttachKeyRefusal(file);
    else
        AttachCiphers(file, get_Encryptor().get(), get_Decryptor().get(), mark);
}

bool Field_Imp::LacksItsKey() const {
    // One cipher is enough to show that a key was given. After that the field's own mark counts,
    // and then the table's: a column without a mark still lacks its key when its whole table is
    // encrypted.
    if (get_Encryptor() || get_Decryptor()) return false;
    if (get_IsEncrypted()) return true;
    const smart_ptr<I_Encryptable> table = query_interface<I_Encryptable>(get_Table());
    return table && table->get_IsEncrypted();
}

SchemaKind Field_Imp::ItemKindFromCode(EncryptionProperty code) const {
    switch (code) {
        case kIsEncryptedProperty:
            return schema_kind::kFieldIsEncrypted;
        case kEncryptedExampleProperty:
            return schema_kind::kFieldEncryptedExample;
    }
    // Reached only by a value outside the two cases, such as a number cast to the enum.
    throw xInternalError(err::kInvalidParameter, "Invalid enum value specified in Field_Imp::ItemKindFromCode()");
}

bool FieldsShareStorage(const I_FieldEx* a, const I_FieldEx* b) {
    if (a == nullptr || b == nullptr) return false;
    // Compares the storage objects themselves, so a mirror and its source match while two columns
    // with equal contents do not.
    return a->get_Storage().get() == b->get_Storage().get();
}

bool IsCalculatedField(smart_ptr<I_FieldEx> field) {
    // The same rule as `Field_Imp::get_IsCalculated`, asked through the interface so that it
    // serves any field and answers false for null. The two must be changed together.
    return field && field->get_IsMethod() && field->get_Type() != kTypeRecID && field->get_Type() != kTypeOID;
}

}  // namespace kor
