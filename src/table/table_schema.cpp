// The table's row in the schema: what a table writes of itself and of its fields and
// constraints, and how a table is set up again, or matched with its definition in code, when
// its database reads the schema back.

#include <algorithm>
#include <utility>

#include "constraints/constraint_imp.h"
#include "fields/calculated/method_sql.h"
#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "frame/error_codes.h"
#include "frame/hash_map.h"
#include "kor/database.h"
#include "kor/engine.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"
#include "table/table.h"

namespace kor {

namespace {

template <class Interface>
Interface* As(I_Unknown* object) {
    return object != nullptr ? static_cast<Interface*>(object->QueryInterface(Interface::kIID)) : nullptr;
}

// Every stored table is loaded again over separate storage.
constexpr i32 kStoredStorageKind = kTableStorageSeparate;

constexpr const char* kLoadFailurePlace =
    "Exception catched during read of system tables. It is recommended to Clone the database.\n";

bool IsStoredTableKind(i32 kind) { return kind == kTablePersistent || kind == kTableSystem; }

bool IsStoredStorageKind(i32 kind) { return kind == kTableStorageSeparate || kind == kTableStorageSolid; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Saving

void Table::StoreProperties() {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || get_IsTemporary()) return;
    schema->put_LongProperty(this, table_property::kTableID, mID);
    schema->put_Property(this, table_property::kName, mName);
    schema->put_LongProperty(this, table_property::kLastAutoID, get_IsSystem() ? kTableSystem : kTablePersistent);
    schema->put_LongProperty(this, table_property::kTableStructure, kStoredStorageKind);
    SaveEncryptionState();
    SaveSettings();
}

void Table::StoreChildren() {
    if (!get_Schema()) return;
    for (u16 p = 1, n = get_FieldCount(); p <= n; ++p) {
        const smart_ptr<I_FieldEx> field = get_FieldEx(p);
        if (auto* pointer = As<I_FldObjectPtr>(field.get())) pointer->AttachLink();
        if (I_SchemaStorable* part = As<I_SchemaStorable>(field.get())) {
            part->put_Owner(this);
            part->Save(false);
        }
    }
    for (const smart_ptr<I_Constraint>& constraint : mConstraints) {
        // A foreign key is kept with its link.
        if (constraint->get_Kind() == kConstraintForeignKey) continue;
        if (I_SchemaStorable* part = As<I_SchemaStorable>(constraint.get())) {
            part->put_Owner(this);
            part->Save(false);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Loading

void Table::LoadProperties() {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    // The ID keys the table's files: a row without a stored table's ID is damaged.
    bool found = false;
    const i32 id = schema->get_LongProperty(this, table_property::kTableID, &found);
    if (!found || id <= 0)
        throw xInternalError(err::kInvalidParameter, schema->get_Property(this, table_property::kName, nullptr));
    mID = id;
    LoadSettings();
    // A table defined in code, or one that is set up already, keeps its own name, kind and
    // storage; only a blank table takes them from its row.
    if (!get_IsStatic() && !mRecord) {
        const String name = schema->get_Property(this, table_property::kName, nullptr);
        const i32 kind = schema->get_LongProperty(this, table_property::kLastAutoID, nullptr);
        const i32 storageKind = schema->get_LongProperty(this, table_property::kTableStructure, nullptr);
        if (!IsStoredTableKind(kind) || !IsStoredStorageKind(storageKind))
            throw xInternalError(err::kInvalidParameter, name);
        mName = name;
        Init(ETableKind(kind), kStorageDefault, ETableStorageKind(storageKind), EPseudoFields::kWithFields);
        // Made from its row, not from code, whatever the database's state.
        put_IsStatic(false);
    }
    if (schema->get_LongProperty(this, table_property::kIsEncrypted, nullptr) != 0) put_EncryptionState(kEncrypted);
    if (mDatabase != nullptr)
        if (HashMap* names = mDatabase->get_TableNames(); names && names->Find(mName) != static_cast<I_Table*>(this))
            names->Add(mName, static_cast<I_Table*>(this));
}

void Table::LoadChildren() {
    AddPseudoFields();
    // Every loaded field brings its stored ID; one that fails to load still holds its own.
    mNextFieldID = 1;
    mKeptFieldIDs.clear();
    mUnloadedChildren.clear();
    const u32 stored = LoadStoredChildren(schema_kind::kField);

    u16 highest = u16(mNextFieldID - 1);
    const u16 count = get_FieldCount();
    for (u16 p = 1; p <= count; ++p) highest = std::max(highest, get_FieldEx(p)->get_ID());
    mNextFieldID = u16(highest + 1);

    // A field defined in code that the schema lacks has no row.
    if (stored != count)
        for (u16 p = 1; p <= count; ++p) {
            const smart_ptr<I_FieldEx> field = get_FieldEx(p);
            const I_SchemaStorable* part = As<I_SchemaStorable>(field.get());
            if (part == nullptr || part->get_ItemRecID() == 0)
                throw xFieldError(err::kFieldNotFound, field->get_Name());
        }

    for (u16 p = 1; p <= count; ++p) {
        const smart_ptr<I_FieldEx> field = get_FieldEx(p);
        if (IsCalculatedField(field) && !mCalculatedFields.Include(field)) mCalculatedFields.AddItem(field);
        // A pointer column answers for the writes of its table also when its link's row went
        // with its target table: it then takes no pointer but 0.
        if (As<I_FldObjectPtr>(field.get()) != nullptr)
            if (auto* link = As<I_Link>(field.get())) AddLink(smart_ptr<I_Link>(link));
    }
    // The fields came in the order of their rows: a formula over a column loaded after it
    // binds only now, before a constraint or a drop asks which fields it reads.
    CompileTableMethods(*this);

    LoadStoredChildren(schema_kind::kConstraint);
}

void Table::FinishLoad() {
    if (mStorage && !mStorage->get_IsOpen()) {
        if (mStorage->get_Exists())
            mStorage->Open();
        else
            mStorage->Create();
    }
    if (mRecord) mRecord->SortFields();
    RebuildConstraintSets();
}

bool Table::LoadOwnRow() {
    if (!get_Schema() || get_IsUnstored()) return true;
    LoadProperties();
    mContentsPending = true;
    // A table defined in code must match its rows, and a key must fit the contents, before
    // the open may succeed.
    return !get_IsStatic() && get_EncryptionState() == kPlain && !get_HasEncryptors();
}

void Table::LoadContents() {
    if (!mContentsPending) return;
    mContentsPending = false;
    LoadChildren();
    FinishLoad();
}

// A child made from its row that fails to load is logged and leaves the table again; one
// that the code defined stops the load, since the table would not be what the code expects.
u32 Table::LoadStoredChildren(SchemaKind kind) {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return 0;
    const smart_ptr<BitSet> rows = schema->FindItems(get_ItemRecID(), kind);
    if (!rows) return 0;
    rows->ForEach_1_Bit([&](RecID rec) {
        smart_ptr<I_SchemaStorable> child;
        bool definedInCode = false;
        try {
            child = CreateChild(kind, rec);
            if (!child) return;
            definedInCode = kind == schema_kind::kField && child->get_IsStatic();
            child->put_Owner(this);
            child->put_ItemRecID(rec);
            child->Load();
            // Entering the table gave the field the table's flag; it came from its row.
            if (kind == schema_kind::kField && !definedInCode) child->put_IsStatic(false);
        } catch (const xException& e) {
            if (definedInCode) throw;
            LogWarning(kLoadFailurePlace, e.get_ErrorString().c_str(), true);
            String line(kind == schema_kind::kField ? "Field " : "Constraint ");
            if (const auto* field = child ? As<I_Field>(child.get()) : nullptr; field && field->get_Name().length()) {
                line += String("\"");
                line += field->get_Name();
                line += String("\" ");
            }
            line += String("did not load and is left out: ");
            line += e.get_ErrorString();
            mUnloadedChildren.push_back(std::move(line));
            DropUnloadedChild(kind, rec, child);
        }
    });
    return rows->get_Count();
}

void Table::DropUnloadedChild(SchemaKind kind, u32 rec, const smart_ptr<I_SchemaStorable>& child) {
    // The field's files are keyed by its ID and stay; no later field may take them over.
    if (kind == schema_kind::kField)
        if (const smart_ptr<I_Schema> schema = get_Schema()) {
            bool found = false;
            const i32 id = schema->get_LongPropertyOfItem(rec, field_property::kFieldID, &found);
            if (found && id > 0 && id < kDetachedFieldID) {
                mNextFieldID = std::max(mNextFieldID, u16(id + 1));
                mKeptFieldIDs.push_back(u16(id));
            }
        }
    if (!child) return;
    if (auto* field = As<I_FieldEx>(child.get())) {
        const smart_ptr<I_FieldEx> held(field);
        LeaveEncryptableField(*field);
        if (mRecord && mRecord->IndexOf(held) > mPseudoFieldCount) mRecord->RemoveField(held);
        for (u32 i = 1; i <= mCalculatedFields.get_Count(); ++i)
            if (mCalculatedFields.get_Item(i).get() == field) {
                mCalculatedFields.RemoveItemByIndex(i);
                break;
            }
    } else if (auto* constraint = As<I_Constraint>(child.get())) {
        if (const u16 position = FindConstraint(constraint)) mConstraints.RemoveItemByIndex(position);
    }
}

// ---------------------------------------------------------------------------------------------
// Children

smart_ptr<I_SchemaStorable> Table::CreateChild(SchemaKind kind, u32 rec) {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return nullptr;

    if (kind == schema_kind::kField) {
        String name = schema->get_PropertyOfItem(rec, field_property::kName, nullptr);
        smart_ptr<I_FieldEx> field = get_FieldEx(name);
        const bool definedInCode = field != nullptr;
        if (definedInCode) {
            if (auto* settings = As<I_Localizable>(field.get())) settings->put_Parent(this, false);
        } else {
            if (get_IsStatic() && gWarningsMode == kWarningsOn) {
                const String text = mName + String(".") + name + String(" was missed in static-way definitions.");
                LogWarning("Static model", text.c_str(), true);
            }
            const auto type = VALUE_TYPE(schema->get_LongPropertyOfItem(rec, field_property::kType, nullptr));
            field = CreateField(std::move(name), type);
        }
        EnterEncryptableField(*field);
        I_SchemaStorable* part = As<I_SchemaStorable>(field.get());
        if (part == nullptr) return nullptr;
        part->put_IsStatic(definedInCode);
        return smart_ptr<I_SchemaStorable>(part);
    }

    if (kind == schema_kind::kConstraint) {
        const String name = schema->get_PropertyOfItem(rec, schema_kind::kConstraintName, nullptr);
        smart_ptr<I_Constraint> constraint = get_Constraint(name);
        if (!constraint) constraint = CreateConstraintFromItem(rec, name);
        return smart_ptr<I_SchemaStorable>(As<I_SchemaStorable>(constraint.get()));
    }
    return nullptr;
}

}  // namespace kor
