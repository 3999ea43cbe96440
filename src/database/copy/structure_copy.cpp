#include "database/copy/structure_copy.h"

#include "constraints/check_constraint.h"
#include "database/copy/copy_steps.h"
#include "frame/error_codes.h"
#include "frame/expression_properties.h"
#include "index/styles/index_style.h"
#include "kor/encryptable.h"
#include "kor/exceptions.h"
#include "kor/storages.h"
#include "kor/stored_procedure.h"
#include "kor/view.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/value.h"

namespace kor {

namespace {

// The collation attributes a localizable object keeps, in the order of ICU's attributes.
constexpr i32 kCollationAttributeCount = 8;

smart_ptr<I_Unknown> AsUnknown(const smart_ptr<I_Table>& table) {
    return smart_ptr<I_Unknown>(static_cast<I_Unknown*>(table.get()));
}

// The flags word a field keeps in its storage; a field without storage (a column of a result)
// tells it through its getters.
u16 FlagsOf(const I_FieldEx& field) {
    if (const smart_ptr<I_FldStorage> storage = field.get_Storage()) return *storage->get_Flags();
    u16 flags = 0;
    if (field.get_Nullable()) flags |= kFieldNullable;
    if (field.get_Indexed()) flags |= kFieldIndexed;
    if (field.get_Unique()) flags |= kFieldUnique;
    if (field.get_IsMethod()) flags |= kFieldMethod;
    if (field.get_AutoInc()) flags |= kFieldAutoInc;
    return flags;
}

// The flags to make a copy of `field` with. A primary key set Unique and Indexed on its field
// and brings them back when it is copied; made from the flags, a unique constraint would stand
// beside it. What other constraints of the field set stays.
u16 FlagsToCopy(const I_Table& source, const I_FieldEx& field) {
    u16 flags = FlagsOf(field);
    const smart_ptr<I_Constrainable> constraints = query_interface<I_Constrainable>(const_cast<I_Table*>(&source));
    if (!constraints) return flags;
    bool primary = false;
    u16 kept = 0;
    for (u16 i = 1, n = constraints->get_ConstraintCount(); i <= n; ++i) {
        const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(i);
        if (constraint->get_FieldCount() != 1 || constraint->get_Field(1).get() != static_cast<const I_Field*>(&field))
            continue;
        switch (constraint->get_Kind()) {
            case kConstraintPrimaryKey:
                primary = true;
                break;
            case kConstraintUnique:
                kept |= kFieldUnique | kFieldIndexed;
                break;
            case kConstraintIndex:
                kept |= kFieldIndexed;
                break;
            default:
                break;
        }
    }
    return primary ? u16((flags & ~(kFieldUnique | kFieldIndexed)) | kept) : flags;
}

// Whether each database was open before the copy, so that the copy closes what it opened.
class OpenedForCopy {
public:
    explicit OpenedForCopy(I_Database& database) : mDatabase(database), mWasOpen(database.get_IsOpen()) {
        if (!mWasOpen) mDatabase.Open();
    }
    void CloseIfOpened() {
        if (!mWasOpen) mDatabase.Close();
    }

private:
    I_Database& mDatabase;
    bool mWasOpen;
};

bool IsEncrypted(const smart_ptr<I_Encryptable>& object) { return object && object->get_IsEncrypted(); }

// Whether the database, one of its tables or a field of one keeps its values enciphered.
bool HoldsEncryptedValues(I_DatabaseEx& database) {
    if (IsEncrypted(query_interface<I_Encryptable>(&database))) return true;
    for (u32 i = 1, tables = database.get_TableCount(); i <= tables; ++i) {
        const smart_ptr<I_Table> table = database.get_TableAt(i);
        if (IsEncrypted(query_interface<I_Encryptable>(table))) return true;
        for (u16 f = 1, fields = table->get_FieldCount(); f <= fields; ++f)
            if (IsEncrypted(query_interface<I_Encryptable>(table->get_Field(f)))) return true;
    }
    return false;
}

// A copy is written through the target's own keys. Where the target has none for what the
// source keeps enciphered, its names (the structure key) or, with the records, its values, the
// copy would hold them plain: it is refused before anything is made.
void RefusePlainCopyOfEnciphered(I_DatabaseEx& source, I_DatabaseEx* target, bool withRecords) {
    const smart_ptr<I_Encryptable> from = query_interface<I_Encryptable>(&source);
    const smart_ptr<I_Encryptable> to = target ? query_interface<I_Encryptable>(target) : nullptr;
    const bool names = from && from->get_HasStructureKey() && !(to && to->get_HasStructureKey());
    const bool values = withRecords && HoldsEncryptedValues(source) && !(to && to->get_HasEncryptors());
    if (!names && !values) return;
    throw xFeatureError(err::kFeatureNotSupported,
                        String(names ? "a copy of an encrypted structure, which would show its names plain; BACKUP "
                                       "copies the files as they are stored, enciphered"
                                     : "a copy of encrypted data, which would hold the values plain; BACKUP copies "
                                       "the files as they are stored, enciphered, and CLONE DATABASE STRUCTURE "
                                       "copies no values"));
}

void CopyDatabaseSettings(I_DatabaseEx& source, I_DatabaseEx& target) {
    target.put_SchemaVersion(source.get_SchemaVersion());
    target.put_DateFormat(source.get_DateFormat());
    target.put_DateSep(source.get_DateSep());
    target.put_TimeSep(source.get_TimeSep());
    target.put_DateBound(source.get_DateBound());
    CopyLocaleSettings(query_interface<I_Localizable>(&source), query_interface<I_Localizable>(&target));
}

// The target's styles share the property objects of the source's.
void CopyIndexStyles(I_DatabaseEx& source, I_DatabaseEx& target) {
    for (u32 i = 1, n = source.get_IndexStyleCount(); i <= n; ++i) {
        const smart_ptr<I_IndexStyle> style = source.get_IndexStyleAt(i);
        if (!style) continue;
        const smart_ptr<I_IndexStyle> made = target.CreateIndexStyle(style->get_Name(), false);
        const smart_ptr<I_PropertyContainer> from = query_interface<I_PropertyContainer>(style);
        const smart_ptr<I_PropertyContainer> to = query_interface<I_PropertyContainer>(made);
        if (!from || !to) continue;
        for (u32 p = 1, count = from->get_Count(); p <= count; ++p) to->Add(from->get_Property(p));
    }
}

// The unique and index constraints the copied flags made take the names of the source's, so
// that a statement naming one finds it in the copy. A name the copy has given already stays.
void CopyConstraintNames(const I_Table& source, const I_Table& target) {
    const smart_ptr<I_Constrainable> from = query_interface<I_Constrainable>(const_cast<I_Table*>(&source));
    const smart_ptr<I_Constrainable> to = query_interface<I_Constrainable>(const_cast<I_Table*>(&target));
    const smart_ptr<I_TableEx> names = query_interface<I_TableEx>(const_cast<I_Table*>(&target));
    if (!from || !to || !names) return;
    for (u16 i = 1, n = from->get_ConstraintCount(); i <= n; ++i) {
        const smart_ptr<I_Constraint> constraint = from->get_Constraint(i);
        const EConstraintKind kind = constraint->get_Kind();
        if ((kind != kConstraintUnique && kind != kConstraintIndex) || constraint->get_FieldCount() != 1) continue;
        const String& field = constraint->get_Field(1)->get_Name();
        for (u16 k = 1, m = to->get_ConstraintCount(); k <= m; ++k) {
            const smart_ptr<I_Constraint> made = to->get_Constraint(k);
            if (made->get_Kind() != kind || made->get_FieldCount() != 1 || made->get_Field(1)->get_Name() != field)
                continue;
            if (made->get_Name() != constraint->get_Name() && names->IsConstraintNameFree(constraint->get_Name()))
                made->put_Name(constraint->get_Name());
            break;
        }
    }
}

// A temporary table, and one kept in memory in a database that is not, lives only until its
// database closes: its copy does so too, and is never stored.
struct TableKeeping {
    ETableKind kind = kTablePersistent;
    EStorageType storage = kStorageDefault;
};

TableKeeping KeepingOf(I_DatabaseEx& database, const I_Table& table) {
    const smart_ptr<I_TableEx> ex = query_interface<I_TableEx>(const_cast<I_Table*>(&table));
    const smart_ptr<I_TableStorage> storage = ex ? ex->get_Storage() : nullptr;
    TableKeeping keeping;
    if (!storage) return keeping;
    if (storage->get_TableKind() == kTableTemporary) keeping.kind = kTableTemporary;
    const smart_ptr<I_DatabaseStorage> own = database.get_Storage();
    if (storage->get_StorageType() == kStorageRAM && (!own || own->get_StorageType() != kStorageRAM))
        keeping.storage = kStorageRAM;
    return keeping;
}

// Every table first, so that ObjectPtr fields find their targets whatever the order.
void CopyTables(I_DatabaseEx& source, I_DatabaseEx& target) {
    const u32 count = source.get_TableCount();
    for (u32 i = 1; i <= count; ++i) {
        const smart_ptr<I_Table> table = source.get_TableAt(i);
        const TableKeeping keeping = KeepingOf(source, *table);
        const smart_ptr<I_Table> made =
            target.CreateTable(table->get_Name(), keeping.kind, keeping.storage, kTableStorageSeparate);
        CopyLocaleSettings(query_interface<I_Localizable>(table), query_interface<I_Localizable>(made));
    }
    for (u32 i = 1; i <= count; ++i) {
        CopyFieldDefinition(source.get_TableAt(i), target.get_TableAt(i));
        CopyConstraintNames(*source.get_TableAt(i), *target.get_TableAt(i));
    }
    target.Flush();
}

void CopyViews(I_DatabaseEx& source, I_DatabaseEx& target) {
    for (u32 i = 1, n = source.get_ViewCount(); i <= n; ++i) {
        const smart_ptr<I_View> view = source.get_ViewAt(i);
        target.CreateView(view->get_Name(), view->get_ViewText(), nullptr, nullptr);
    }
}

void CopyStoredProcedures(I_DatabaseEx& source, I_DatabaseEx& target) {
    for (u32 i = 1, n = source.get_StoredProcedureCount(); i <= n; ++i) {
        const smart_ptr<I_StoredProcedure> procedure = source.get_StoredProcedureAt(i);
        target.CreateStoredProcedure(procedure->get_Name(), procedure->get_ProcText(), nullptr);
    }
}

smart_ptr<PropertyContainer> OnValuesProperties(I_DatabaseEx& target, I_Link& link) {
    const smart_ptr<I_LinkOnValues> values = query_interface<I_LinkOnValues>(&link);
    if (!values) throw xInternalError(err::kInvalidParameter, "CopyLinks", link.get_Name());
    const u16 pairs = values->get_FieldCount();
    if (pairs == 1)
        return Create_ForeignKey_Properties(smart_ptr<I_Unknown>(CopiedField(target, values->get_KeyField(1)).get()),
                                            smart_ptr<I_Unknown>(CopiedField(target, values->get_PtrField(1)).get()),
                                            link.get_OnDelete(), link.get_OnUpdate());
    const smart_ptr<FieldList> keys = make_counted<FieldList>(pairs);
    const smart_ptr<FieldList> ptrs = make_counted<FieldList>(pairs);
    for (u16 i = 1; i <= pairs; ++i) {
        keys->AddItem(smart_ptr<I_Field>(CopiedField(target, values->get_KeyField(i)).get()));
        ptrs->AddItem(smart_ptr<I_Field>(CopiedField(target, values->get_PtrField(i)).get()));
    }
    return Create_ForeignKey_Properties(keys, ptrs, link.get_OnDelete(), link.get_OnUpdate());
}

// Binary links and links on values; an ObjectPtr field brought its link with it. A binary
// link keeps its owner, by name.
void CopyLinks(I_DatabaseEx& source, I_DatabaseEx& target) {
    for (u32 i = 1, n = source.get_LinkCount(); i <= n; ++i) {
        const smart_ptr<I_Link> link = source.get_LinkAt(i);
        if (!link || link->get_IsTemporary()) continue;
        smart_ptr<I_PropertyContainer> properties;
        switch (link->get_LinkType()) {
            case kLinkObjectPtr:
                continue;
            case kLinkOnValues:
                properties = OnValuesProperties(target, *link);
                break;
            case kLinkBinary: {
                const smart_ptr<I_Link2> sides = query_interface<I_Link2>(link);
                if (!sides) continue;
                properties = Create_Binary_Link_Properties(AsUnknown(CopiedTable(target, link->get_Table(kLeftSide))),
                                                           AsUnknown(CopiedTable(target, link->get_Table(kRightSide))),
                                                           sides->get_LeftType(), sides->get_RightType(),
                                                           link->get_OnDelete(), kStorageDefault);
                break;
            }
        }
        const smart_ptr<I_Link> made =
            target.CreateLink(link->get_Name(), link->get_LinkType(), properties, false, true);
        if (link->get_LinkType() == kLinkBinary)
            if (const smart_ptr<I_Table> owner = link->get_LinkOwner()) made->put_LinkOwner(CopiedTable(target, owner));
    }
    target.Flush();
}

void CopyFieldDefaults(const I_Table& source, I_Table& target) {
    for (u16 p = 1, n = source.get_FieldCount(); p <= n; ++p)
        if (const smart_ptr<I_Value> value = source.get_Field(p)->get_DefaultValue())
            target.get_Field(p)->put_DefaultValue(value->Clone(true));
}

// Constraints of `kind` of the source table made again on the target table: primary keys,
// and CHECK constraints that keep their condition as text. Unique and index constraints came
// with the fields' flags, foreign keys are the links themselves.
void CopyConstraintsOfKind(const smart_ptr<I_Table>& source, const smart_ptr<I_Table>& target, EConstraintKind kind) {
    const smart_ptr<I_Constrainable> from = query_interface<I_Constrainable>(source);
    const smart_ptr<I_Constrainable> to = query_interface<I_Constrainable>(target);
    if (!from || !to) return;
    for (u16 i = 1, n = from->get_ConstraintCount(); i <= n; ++i) {
        const smart_ptr<I_Constraint> constraint = from->get_Constraint(i);
        if (constraint->get_Kind() != kind) continue;
        const smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
        switch (kind) {
            case kConstraintPrimaryKey:
                properties->Add(new Prop_PrimaryKey(
                    smart_ptr<I_Unknown>(target->get_Field(constraint->get_Field(1)->get_Name()).get())));
                break;
            case kConstraintCheck: {
                const String text = CheckConditionText(*constraint);
                if (text.isEmpty()) continue;
                properties->Add(new Prop_CheckSql(text));
                break;
            }
            default:
                return;
        }
        const smart_ptr<I_Constraint> made = CreateStoredConstraint(
            target, constraint->get_Name(), constraint->get_Kind(), constraint->get_Level(),
            constraint->get_IsTemporary(), smart_ptr<const I_PropertyContainer>(properties.get()));
        to->ActivateConstraint(made);
    }
}

// Before the links: a foreign key needs the key it refers to. After the records, so that each
// key checks the copied values in one pass.
void CopyPrimaryKeys(I_DatabaseEx& source, I_DatabaseEx& target) {
    for (u32 i = 1, n = source.get_TableCount(); i <= n; ++i)
        CopyConstraintsOfKind(source.get_TableAt(i), target.get_TableAt(i), kConstraintPrimaryKey);
}

void CopyDefaultsAndChecks(I_DatabaseEx& source, I_DatabaseEx& target) {
    for (u32 i = 1, n = source.get_TableCount(); i <= n; ++i) {
        const smart_ptr<I_Table> from = source.get_TableAt(i);
        const smart_ptr<I_Table> to = target.get_TableAt(i);
        CopyFieldDefaults(*from, *to);
        CopyConstraintsOfKind(from, to, kConstraintCheck);
    }
}

// A trigger whose table or view is gone stays behind.
void CopyTriggers(I_DatabaseEx& source, I_DatabaseEx& target) {
    for (u32 i = 1, n = source.get_TriggerCount(); i <= n; ++i) {
        const smart_ptr<I_Trigger> trigger = source.get_TriggerAt(i);
        switch (trigger->get_TriggeringObjectType()) {
            case kTriggeringTable:
                if (const smart_ptr<I_TableEx> table = trigger->get_Table())
                    target.CreateTrigger(trigger->get_Name(), CopiedTable(target, table), trigger->get_IsForEachRow(),
                                         trigger->get_Text(), trigger->get_IsEnabled(), trigger->get_TriggeredTime(),
                                         trigger->get_TriggeredEvents());
                break;
            case kTriggeringView:
                if (const smart_ptr<I_View> view = trigger->get_View())
                    target.CreateViewTrigger(trigger->get_Name(), target.get_View(view->get_Name()),
                                             trigger->get_IsForEachRow(), trigger->get_Text(), trigger->get_IsEnabled(),
                                             trigger->get_TriggeredTime(), trigger->get_TriggeredEvents());
                break;
            case kTriggeringNothing:
                break;
        }
    }
}

void CopyDatabaseStructure(I_DatabaseEx& source, I_DatabaseEx& target, bool withRecords) {
    CopyDatabaseSettings(source, target);
    CopyIndexStyles(source, target);
    CopyTables(source, target);
    CopyViews(source, target);
    CopyStoredProcedures(source, target);
    if (withRecords) {
        MakeTmpLinkFields(source, target);
        CopyRecords(source, target);
        FillObjectPtrFields(source, target);
    }
    CopyPrimaryKeys(source, target);
    CopyLinks(source, target);
    if (withRecords) {
        RelinkBinaryLinks(source, target);
        DropTemporaryFields(source, target);
    }
    CopyDefaultsAndChecks(source, target);
    CopyTriggers(source, target);
    target.Flush();
}

}  // namespace

smart_ptr<I_TableEx> CopiedTable(const I_DatabaseEx& target, const smart_ptr<I_Table>& table) {
    smart_ptr<I_TableEx> found = table ? target.FindTable(table->get_Name()) : nullptr;
    if (!found) throw xInternalError(err::kInvalidParameter, "CopiedTable", table ? table->get_Name() : String());
    return found;
}

smart_ptr<I_FieldEx> CopiedField(const I_DatabaseEx& target, const smart_ptr<I_Field>& field) {
    smart_ptr<I_FieldEx> found =
        field ? CopiedTable(target, field->get_Table())->get_FieldEx(field->get_Name()) : nullptr;
    if (!found) throw xInternalError(err::kInvalidParameter, "CopiedField", field ? field->get_Name() : String());
    return found;
}

void CloneIntoLocation(const smart_ptr<I_Database>& source, const smart_ptr<I_Database>& target,
                       const smart_ptr<I_Location>& location, bool withRecords) {
    const smart_ptr<I_DatabaseEx> from = query_interface<I_DatabaseEx>(source);
    const smart_ptr<I_DatabaseEx> to = query_interface<I_DatabaseEx>(target);
    if (!from || !to || !location) return;
    OpenedForCopy sourceOpen(*from);
    to->put_Location(location);
    to->put_SegmentSize(from->get_SegmentSize());
    to->put_Mode(from->get_Mode());
    if (to->get_Exists()) {
        sourceOpen.CloseIfOpened();
        throw xDBError(err::kDatabaseExists, to->get_Name());
    }
    try {
        RefusePlainCopyOfEnciphered(*from, nullptr, withRecords);
    } catch (...) {
        sourceOpen.CloseIfOpened();
        throw;
    }
    to->Create();
    CopyDatabaseStructure(*from, *to, withRecords);
    sourceOpen.CloseIfOpened();
    to->Close();
}

void CloneIntoDatabase(const smart_ptr<I_Database>& source, const smart_ptr<I_Database>& target, bool withRecords) {
    const smart_ptr<I_DatabaseEx> from = query_interface<I_DatabaseEx>(source);
    const smart_ptr<I_DatabaseEx> to = query_interface<I_DatabaseEx>(target);
    if (!from || !to) return;
    OpenedForCopy sourceOpen(*from);
    OpenedForCopy targetOpen(*to);
    if (to->get_TableCount() != 0) {
        sourceOpen.CloseIfOpened();
        targetOpen.CloseIfOpened();
        throw xDBError(err::kDatabaseExists, to->get_Name());
    }
    try {
        RefusePlainCopyOfEnciphered(*from, to.get(), withRecords);
    } catch (...) {
        sourceOpen.CloseIfOpened();
        targetOpen.CloseIfOpened();
        throw;
    }
    CopyDatabaseStructure(*from, *to, withRecords);
    sourceOpen.CloseIfOpened();
    targetOpen.CloseIfOpened();
}

void CopyLocaleSettings(const smart_ptr<I_Localizable>& from, const smart_ptr<I_Localizable>& to) {
    if (!from || !to || !from->get_HasOwnSettings()) return;
    if (from->get_HasOwnLocale()) to->put_LocaleName(from->get_LocaleName());
    if (from->get_HasOwnCollationAttributes())
        for (i32 a = 0; a < kCollationAttributeCount; ++a)
            to->put_CollationAttribute(a, from->get_CollationAttribute(a));
    to->put_StorageEncoding(from->get_StorageEncoding());
    const String io = from->get_IOEncoding();
    if (!io.endsWith(String("BE"))) to->put_IOEncoding(io);
}

void CopyFieldDefinition(const smart_ptr<I_Table>& source, const smart_ptr<I_Table>& target) {
    const smart_ptr<I_TableEx> to = query_interface<I_TableEx>(target);
    if (!source || !to) throw xInternalError(err::kNullArgument, "CopyFieldDefinition");
    const smart_ptr<I_Database> database = to->get_Database();
    for (u16 p = 1, n = source->get_FieldCount(); p <= n; ++p) {
        const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(source->get_Field(p));
        const VALUE_TYPE type = field->get_Type();
        smart_ptr<I_PropertyContainer> properties;
        if (type == kTypeObjectPtr) {
            const smart_ptr<I_FldObjectPtr> pointer = query_interface<I_FldObjectPtr>(field);
            const smart_ptr<I_Link> link = query_interface<I_Link>(field);
            properties = make_counted<PropertyContainer>();
            properties->Add(new Prop_OnDeletion(pointer->get_OnDeletion()));
            if (link) properties->Add(new Prop_LinkName(link->get_Name()));
            if (const smart_ptr<I_Table> pointed = pointer->get_Target())
                if (database)
                    if (const smart_ptr<I_Table> counterpart = database->get_Table(pointed->get_Name()))
                        properties->Add(new Prop_Target(AsUnknown(counterpart)));
        } else if (!field->get_AutoInc()) {
            properties = field->get_Properties();
        }
        const smart_ptr<I_FieldEx> made =
            to->AddFieldEx(field->get_Name(), type, FlagsToCopy(*source, *field), properties);
        CopyLocaleSettings(query_interface<I_Localizable>(field), query_interface<I_Localizable>(made));
    }
}

}  // namespace kor
