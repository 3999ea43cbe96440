#include <algorithm>
#include <vector>

#include "constraints/constraint_imp.h"
#include "constraints/key_values.h"
#include "fields/calculated/method_sql.h"
#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "frame/error_codes.h"
#include "frame/hash_map.h"
#include "frame/identifier.h"
#include "kor/database.h"
#include "kor/engine.h"
#include "kor/link.h"
#include "kor/method.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "table/field_layout_changes.h"
#include "table/record_fields.h"
#include "table/table.h"

namespace kor {

smart_ptr<I_Field> Table::AddField(const String& name, VALUE_TYPE type, u16 attributes,
                                   const smart_ptr<I_PropertyContainer>& properties) {
    return AddFieldEx(name, type, attributes, properties);
}

smart_ptr<I_FieldEx> Table::AddFieldEx(const String& name, VALUE_TYPE type, u16 attributes,
                                       const smart_ptr<I_PropertyContainer>& properties) {
    CheckDefinitionWritable();
    if (!IsValidIdentifier(name)) throw xFieldError(err::kInvalidFieldName, name);
    smart_ptr<I_FieldEx> field = CreateTableField(this, name, type, attributes, properties);
    if (auto* pointer = static_cast<I_FldObjectPtr*>(field->QueryInterface(I_FldObjectPtr::kIID)))
        pointer->AttachLink();
    auto* storable = static_cast<I_SchemaStorable*>(field->QueryInterface(I_SchemaStorable::kIID));
    if (storable != nullptr && (type == kTypeRecID || type == kTypeOID)) storable->put_IsUnstored(true);
    if (IsCalculatedField(field)) mCalculatedFields.AddItem(field);
    if (mDatabase != nullptr && mDatabase->get_IsOpen()) {
        if (smart_ptr<I_FldStorage> storage = field->get_Storage()) storage->Create();
        if (storable != nullptr && !get_IsTemporary() && !(attributes & kFieldTempVolume)) storable->Save(false);
    }
    if (!IsLoadingSchema()) {
        NoteFieldAdded(field);
        CreateImplicitConstraints(field);
        // A formula that names this field, made before it, binds now: until then it would
        // read no field, and neither guard this one against a drop nor note its changes.
        CompileMethods(mCalculatedFields);
        // A calculated field over records whose results its type cannot hold is refused, and
        // leaves the table as it was.
        if (const smart_ptr<I_Method> method = field->get_IsMethod() ? field->get_Method() : nullptr;
            method && method->get_IsValid()) {
            try {
                RefuseUnholdableResults(*this, *field);
            } catch (...) {
                DropField(smart_ptr<I_Field>(field.get()));
                throw;
            }
        }
    }
    // New records get the field's values; the records there already read it as its files
    // start: empty, that is NULL or zero.
    return field;
}

bool Table::IsFieldUsedByMethod(const smart_ptr<I_FieldEx>& field) const {
    for (const smart_ptr<I_FieldEx>& calculated : mCalculatedFields) {
        if (calculated.get() == field.get()) continue;
        smart_ptr<I_Method> method = calculated->get_Method();
        if (method && method->RefersToField(field)) return true;
    }
    // A formula of a linked table may read the field through the link.
    for (u16 i = 1, n = get_LinkCount(); i <= n; ++i) {
        const smart_ptr<I_Link> link = get_Link(i);
        if (!link) continue;
        for (const ELinkSide side : {kLeftSide, kRightSide}) {
            const smart_ptr<I_Table> other = link->get_Table(side);
            if (!other || other.get() == static_cast<const I_Table*>(this)) continue;
            for (u16 f = 1, fields = other->get_FieldCount(); f <= fields; ++f) {
                const smart_ptr<I_FieldEx> calculated = query_interface<I_FieldEx>(other->get_Field(f).get());
                const smart_ptr<I_Method> method =
                    calculated && calculated->get_IsMethod() ? calculated->get_Method() : nullptr;
                if (method && method->RefersToField(smart_ptr<I_Field>(field.get()))) return true;
            }
        }
    }
    return false;
}

void Table::DropField(const smart_ptr<I_Field>& field) {
    auto* ex = field ? static_cast<I_FieldEx*>(field->QueryInterface(I_FieldEx::kIID)) : nullptr;
    smart_ptr<I_FieldEx> dropped(ex);
    if (!dropped) throw xInternalError(err::kNullArgument, "DropField, no field to drop");
    // A field of another table, or one dropped already, is none of this table's to drop.
    const u16 at = mRecord->IndexOf(dropped);
    if (at == 0) throw xFieldError(err::kFieldNotFound, dropped->get_Name());
    if (at <= mPseudoFieldCount) return;
    CheckDefinitionWritable();
    if (IsFieldUsedByMethod(dropped)) throw xFieldError(err::kFieldUsedByMethod, dropped->get_Name());
    for (const smart_ptr<I_Constraint>& constraint : mConstraints)
        if (constraint && constraint->get_Kind() == kConstraintPrimaryKey && constraint->RefersToField(dropped))
            throw xConstraintError(err::kPrimaryKeyViolated, dropped->get_Name(), constraint->get_Name(),
                                   String(u"field \"") + dropped->get_Name() + u"\" belongs to primary key \"" +
                                       constraint->get_Name() + u"\" and cannot be dropped; drop the key first");

    NotifyConsumers();
    // The field's row goes first: a drop that fails there leaves the field and its constraints
    // whole. Once it has gone, the field goes from memory whole too, and what the disk refuses
    // of its constraints and files is written by the next flush, or is a leftover at worst.
    if (!get_IsTemporary() && !(dropped->get_TempVolume())) {
        auto* storable = static_cast<I_SchemaStorable*>(dropped->QueryInterface(I_SchemaStorable::kIID));
        if (storable != nullptr)
            if (smart_ptr<I_Schema> schema = storable->get_Schema()) schema->RemoveItem(storable);
    }
    const smart_ptr<I_FldStorage> storage = dropped->get_Storage();
    try {
        // Without its index first, a key that leaves does not build the field a new one.
        if (storage) storage->ThrowOutIndex();
    } catch (const xException&) {
        // See above.
    }
    DropConstraintsOfField(*dropped);
    if (storage) {
        try {
            storage->ThrowOut();
        } catch (const xException&) {
            // See above.
        }
    }
    if (dropped->QueryInterface(I_FldObjectPtr::kIID) != nullptr && mDatabase != nullptr) {
        if (auto* link = static_cast<I_Link*>(dropped->QueryInterface(I_Link::kIID)))
            mDatabase->DropLink(smart_ptr<I_Link>(link));
    }
    mRecord->RemoveField(dropped);
    if (auto* field = dynamic_cast<Field_Imp*>(dropped.get())) field->MarkDropped();
    NoteFieldLayoutChange();
    ++mFieldLayout;
    LeaveEncryptableField(*dropped);
    RebuildConstraintSets();
    for (u32 i = 1; i <= mCalculatedFields.get_Count(); ++i) {
        if (mCalculatedFields.get_Item(i).get() == dropped.get()) {
            mCalculatedFields.RemoveItemByIndex(i);
            break;
        }
    }
    // A table without user fields keeps no records.
    if (get_FieldCount() == 0 && mStorage) mStorage->Truncate(0);
}

namespace {

// The attribute word a field was made with, as far as its flags tell it.
u16 AttributesOf(const I_Field& field) {
    u16 flags = 0;
    if (field.get_Nullable()) flags |= kFieldNullable;
    if (field.get_Indexed()) flags |= kFieldIndexed;
    if (field.get_Unique()) flags |= kFieldUnique;
    if (field.get_IsMethod()) flags |= kFieldMethod;
    if (field.get_AutoInc()) flags |= kFieldAutoInc;
    if (field.get_TempVolume()) flags |= kFieldTempVolume;
    return flags;
}

// A one-field key or index of a column that changes its type, kept to be made again over the
// new field.
struct ColumnKey {
    String name;
    EConstraintKind kind;
    EConstraintLevel level;
};

std::vector<ColumnKey> KeysOfColumn(I_Constrainable& constraints, const smart_ptr<I_Field>& column) {
    std::vector<ColumnKey> keys;
    for (u16 i = 1, n = constraints.get_ConstraintCount(); i <= n; ++i) {
        const smart_ptr<I_Constraint> constraint = constraints.get_Constraint(i);
        const EConstraintKind kind = constraint->get_Kind();
        if (kind != kConstraintPrimaryKey && kind != kConstraintUnique && kind != kConstraintIndex) continue;
        if (constraint->get_FieldCount() == 1 && constraint->RefersToField(column))
            keys.push_back({constraint->get_Name(), kind, constraint->get_Level()});
    }
    return keys;
}

smart_ptr<PropertyContainer> KeyProperties(EConstraintKind kind, const smart_ptr<I_FieldEx>& field) {
    const smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    AddKeyFieldProperty(*properties, kind, field);
    return properties;
}

// A CHECK constraint that reads the field would go with the old field, and the new values could
// break it: the change is refused while one does, with the way that works.
void RefuseChecksOfField(I_Constrainable& constraints, const I_FieldEx& field, const String& table) {
    const smart_ptr<I_Field> face(const_cast<I_FieldEx*>(&field));
    for (u16 i = 1, n = constraints.get_ConstraintCount(); i <= n; ++i) {
        const smart_ptr<I_Constraint> constraint = constraints.get_Constraint(i);
        if (constraint->get_Kind() != kConstraintCheck || constraint->get_FieldCount() == 0 ||
            !constraint->RefersToField(face))
            continue;
        throw xFeatureError(err::kFeatureNotSupported,
                            "changing column \"" + field.get_Name() + "\" of table \"" + table +
                                "\", which the CHECK constraint \"" + constraint->get_Name() +
                                "\" reads: drop the constraint, change the column, then add the constraint again");
    }
}

bool CarriesFormula(const smart_ptr<I_PropertyContainer>& properties) {
    return properties &&
           (properties->get_Property(String("METHOD_TREE")) || properties->get_Property(String("METHOD_TEXT")));
}

}  // namespace

smart_ptr<I_Field> Table::ChangeFieldType(const smart_ptr<I_Field>& field, VALUE_TYPE type, u16 attributes,
                                          const smart_ptr<I_PropertyContainer>& properties) {
    return ChangeFieldTypeThen(field, type, attributes, properties, nullptr);
}

// The new field is made and filled beside the old one under an ID of its own; only when its
// values are all in place does it take the old one's place, ID and row, is finished there, and
// the old one's files go only once the database has stored that. A refused change, a finish
// that throws, or a store that fails leaves the old field, its values and its constraints as
// they were.
smart_ptr<I_Field> Table::ChangeFieldTypeThen(const smart_ptr<I_Field>& field, VALUE_TYPE type, u16 attributes,
                                              const smart_ptr<I_PropertyContainer>& properties,
                                              const FieldFinish& finish) {
    auto* ex = field ? static_cast<I_FieldEx*>(field->QueryInterface(I_FieldEx::kIID)) : nullptr;
    smart_ptr<I_FieldEx> old(ex);
    if (!old) return nullptr;
    // The new field would take over the files of another table's field.
    if (mRecord->IndexOf(old) == 0) throw xFieldError(err::kFieldNotFound, old->get_Name());
    if (type == kTypeRecID || type == kTypeOID) {
        if (finish) finish(field);
        return field;
    }
    CheckDefinitionWritable();
    if (CarriesFormula(properties)) throw xFieldError(err::kIdentityFieldRefused, old->get_Name());
    CheckConstraintsOfFieldMayGo(*old);
    RefuseChecksOfField(*this, *old, mName);
    NotifyConsumers();

    // The new values are indexed as the old ones were, and the column's keys and indexes come
    // back over the new field under their names; a key makes the index unique again once the
    // values are known to fit it.
    const std::vector<ColumnKey> keys = KeysOfColumn(*this, field);
    u16 flags = (attributes != 0 ? attributes : AttributesOf(*old)) | (AttributesOf(*old) & kFieldIndexed);
    const bool keyed =
        std::any_of(keys.begin(), keys.end(), [](const ColumnKey& key) { return key.kind != kConstraintIndex; });
    if (keyed)
        flags &= u16(~kFieldUnique);
    else
        flags |= AttributesOf(*old) & kFieldUnique;
    smart_ptr<I_PropertyContainer> settings =
        properties && !properties->get_IsEmpty() ? properties : old->get_Properties();
    // A pointer that stays a pointer keeps its target, and so its values: they name the same
    // records. A target given anew replaces it, and clears them when it is another table.
    const auto* oldPointer = static_cast<I_FldObjectPtr*>(old->QueryInterface(I_FldObjectPtr::kIID));
    const smart_ptr<I_Table> keptTarget =
        oldPointer != nullptr && type == kTypeObjectPtr ? oldPointer->get_Target() : nullptr;
    if (keptTarget && !settings->get_Property(String(Prop_Target::kPropertyName))) {
        const smart_ptr<PropertyContainer> withTarget = make_counted<PropertyContainer>();
        for (u32 i = 1, n = settings->get_Count(); i <= n; ++i) withTarget->Add(settings->get_Property(i));
        withTarget->Add(new Prop_Target(smart_ptr<I_Unknown>(keptTarget.get())));
        settings = smart_ptr<I_PropertyContainer>(withTarget.get());
    }
    const u16 position = mRecord->IndexOf(old);
    const String name = old->get_Name();

    smart_ptr<I_FieldEx> fresh = CreateField(name, type);
    if (!fresh) {
        if (finish) finish(field);
        return nullptr;
    }
    AttachField(fresh);
    HashMap& names = mRecord->get_NameMap();
    try {
        fresh->InitNew(this, type, flags, settings);
        // The set-up entered it behind the last field; it stays out until it is filled.
        mRecord->RemoveField(fresh);
        if (smart_ptr<I_FldStorage> storage = fresh->get_Storage()) storage->Create();
        const bool zero = gOnChangeTypeZeroedObjectPtr && !keptTarget &&
                          (old->get_Type() == kTypeObjectPtr || type == kTypeObjectPtr);
        if (zero)
            ZeroFieldValues(*fresh, *old);
        else
            CopyFieldValues(*fresh, *old);
        // A conversion that makes two values of a key equal, or a key's value NULL, is refused
        // before the old field goes.
        for (const ColumnKey& key : keys)
            if (key.kind != kConstraintIndex &&
                ScanKeyValues(*fresh, key.kind == kConstraintUnique) != KeyValues::kDistinct)
                throw xConstraintError(key.kind == kConstraintUnique ? err::kUniqueViolated : err::kPrimaryKeyViolated,
                                       mName, key.name, String(kPrimaryKeyRefusesValue));
        if (fresh->get_Indexed()) fresh->Reindex();
    } catch (...) {
        // A pointer given a target entered that table's links as it was set up.
        if (auto* pointer = static_cast<I_FldObjectPtr*>(fresh->QueryInterface(I_FldObjectPtr::kIID)))
            if (const auto target = query_interface<I_TableEx>(pointer->get_Target());
                target && target.get() != static_cast<I_TableEx*>(this))
                if (auto* link = static_cast<I_Link*>(fresh->QueryInterface(I_Link::kIID)))
                    target->RemoveLink(smart_ptr<I_Link>(link));
        LeaveEncryptableField(*fresh);
        if (mRecord->IndexOf(fresh) != 0) mRecord->RemoveField(fresh);
        if (smart_ptr<I_FldStorage> storage = fresh->get_Storage()) storage->ThrowOut();
        throw;
    }

    // The old field steps aside under an ID of its own, with its values, files and row, while
    // the new one takes its place; the old one's files go only once the database has stored the
    // new one. A failure on the way runs the same steps back: each leaves alone what it finds
    // done already.
    const u16 id = old->get_ID();
    const u16 freshID = fresh->get_ID();
    const size_t keptIDs = mKeptFieldIDs.size();
    mKeptFieldIDs.push_back(freshID);
    const u16 asideID = get_NextFieldID();
    mKeptFieldIDs.push_back(asideID);
    const bool stored = !get_IsTemporary() && mDatabase != nullptr && mDatabase->get_IsOpen();
    const auto putInPlace = [&](const smart_ptr<I_FieldEx>& incoming, const smart_ptr<I_FieldEx>& outgoing,
                                u16 outgoingID) {
        // The column's constraints go with the outgoing field and come back whole over the
        // incoming one. The outgoing index goes first, so that no key rebuilds it as it leaves.
        if (smart_ptr<I_FldStorage> storage = outgoing->get_Storage()) storage->ThrowOutIndex();
        DropConstraintsOfField(*outgoing);
        DropConstraintsOfField(*incoming);
        if (outgoing->get_Type() == kTypeObjectPtr && mDatabase != nullptr)
            if (auto* link = static_cast<I_Link*>(outgoing->QueryInterface(I_Link::kIID)))
                mDatabase->DropLink(smart_ptr<I_Link>(link));
        if (mRecord->get_Field(position).get() != incoming.get()) {
            names.Remove(outgoing->get_Name(), static_cast<I_FieldEx*>(outgoing.get()));
            incoming->put_Position(position);
            mRecord->put_Field(incoming, position);
            NoteFieldLayoutChange();
            ++mFieldLayout;
            // The map keeps a pointer to the field's own name.
            names.Add(incoming->get_Name(), static_cast<I_FieldEx*>(incoming.get()));
        }
        auto* outgoingRow = static_cast<I_SchemaStorable*>(outgoing->QueryInterface(I_SchemaStorable::kIID));
        auto* incomingRow = static_cast<I_SchemaStorable*>(incoming->QueryInterface(I_SchemaStorable::kIID));
        const bool rows = !get_IsTemporary() && outgoingRow != nullptr && incomingRow != nullptr;
        const smart_ptr<I_Schema> schema = rows ? outgoingRow->get_Schema() : nullptr;
        if (schema && outgoingRow->get_ItemRecID() != 0) schema->RemoveItem(outgoingRow);
        if (outgoing->get_ID() != outgoingID) outgoing->put_ID(outgoingID);
        if (incoming->get_ID() != id) incoming->put_ID(id);
        RebuildConstraintSets();
        if (rows) {
            incomingRow->put_Owner(outgoingRow->get_Owner());
            if (schema) incomingRow->Save(false);
        }
        // A pointer joins its tables and the database as a link, as an added one does.
        if (auto* pointer = static_cast<I_FldObjectPtr*>(incoming->QueryInterface(I_FldObjectPtr::kIID)))
            pointer->AttachLink();
        for (const ColumnKey& key : keys)
            ActivateConstraint(kor::CreateConstraint(smart_ptr<I_Table>(this), key.name, key.kind, key.level,
                                                     get_IsTemporary(), KeyProperties(key.kind, incoming)));
        if (const u32 at = mCalculatedFields.FindIndex(outgoing.get())) mCalculatedFields.RemoveItemByIndex(at);
        if (IsCalculatedField(incoming) && !mCalculatedFields.Include(incoming)) mCalculatedFields.AddItem(incoming);
        for (const smart_ptr<I_FieldEx>& calculated : mCalculatedFields) {
            smart_ptr<I_Method> method = calculated->get_Method();
            // Its tree holds the outgoing field.
            if (method && method->RefersToField(outgoing)) RecompileMethod(*method);
        }
    };
    const auto leave = [&](const smart_ptr<I_FieldEx>& gone) {
        LeaveEncryptableField(*gone);
        mKeptFieldIDs.resize(keptIDs);
        if (smart_ptr<I_FldStorage> storage = gone->get_Storage()) storage->ThrowOut();
        if (stored) mDatabase->Flush();
    };
    try {
        putInPlace(fresh, old, asideID);
        if (finish) finish(fresh);
        if (stored) mDatabase->Flush();
    } catch (...) {
        try {
            putInPlace(old, fresh, freshID);
            leave(fresh);
        } catch (const xException&) {
            // The failure that brought us here is the one to report.
        }
        NotifyConsumers();
        throw;
    }
    try {
        leave(old);
    } catch (const xException&) {
        // The new field is stored; what is left of the old one's files goes with the next flush.
    }
    // A host that still holds the old field is told to take the new one, as after a drop.
    if (auto* gone = dynamic_cast<Field_Imp*>(old.get())) gone->MarkDropped();
    return fresh;
}

}  // namespace kor
