/*
 * Sets up a result table over a borrowed original table, builds its columns and passes schema
 * changes and single-record locks on to the original. `Make` checks its arguments, marks the
 * original busy, creates the selection storage and registers for the original's deletion notices;
 * the destructor undoes the registration and the busy mark. Deletion notices are only queued here,
 * and the rows leave the result when `DropDeletedRows` is next called. Mirror columns come from
 * `AddColumnLike` and computed ones from `AddComputedColumn`, and each change to the columns
 * resets the read-ahead. `mOriginal` becomes null once `DropTemporaryOriginal` succeeds, so the
 * methods either test it or go through `Original`, which throws.
 */
#include "table/indirect/table_indirect.h"

#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "frame/error_codes.h"
#include "frame/expression_properties.h"
#include "kor/database.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/text/text_services.h"

namespace kor {

namespace {

constexpr const char* kJoinColumnIndexProperty = "JOIN_COLUMN_INDEX";

// The type a column takes for an expression or a field of `type`: record numbers and object
// pointers are shown as numbers.
VALUE_TYPE ColumnTypeOf(VALUE_TYPE type) {
    switch (type) {
        case kTypeRecID:
        case kTypeObjectPtr:
            return kTypeULong;
        case kTypeOID:
            return kTypeLLong;
        default:
            return type;
    }
}

}  // namespace

Table_Indirect::Table_Indirect(I_TableEx* original, const String& name, i32 id, smart_ptr<SortOrder> sortOrder)
    : Table(original->get_DatabaseEx().get(), name, id), mOriginal(original), mSortOrder(std::move(sortOrder)) {}

smart_ptr<Table_Indirect> Table_Indirect::Make(smart_ptr<I_TableEx> original, const String& name, i32 id,
                                               ETableStorageKind storageKind, smart_ptr<SortOrder> sortOrder) {
    if (!original) throw xInternalError(err::kInvalidParameter, "An indirect table without an original table");
    const smart_ptr<I_TableStorage> rows = original->get_Storage();
    // Refused on either sign: the kind asked for is a join, or the original's own storage answers
    // to the join interface. An original without storage passes this test.
    if (storageKind == kTableStorageJoin || (rows && rows->QueryInterface(I_TableStorage_Join::kIID) != nullptr))
        throw xFeatureError(err::kFeatureNotSupported, String("Indirect table over a join table"));
    if (storageKind != kTableStorageBitSet && storageKind != kTableStorageArraySet)
        throw xInternalError(err::kInvalidParameter, "An indirect table keeps a selection storage");
    smart_ptr<Table_Indirect> table(new Table_Indirect(original.get(), name, id, std::move(sortOrder)));
    // Raised first: a set-up that fails lowers it again as the table goes.
    original->put_IsBusy(true);
    table->Init(kTableDerived, kStorageRAM, storageKind);
    // Either kind of storage is a selection storage.
    table->mSelection =
        smart_ptr<TableStorage_Indirect>(static_cast<TableStorage_Indirect*>(table->get_Storage().get()));
    table->mSelectsByBits = storageKind == kTableStorageBitSet;
    // Only a `Table` keeps watchers. For another kind of original `mWatched` stays null, no
    // deletion is reported and `StopWatching` has nothing to do.
    if (auto* watched = dynamic_cast<Table*>(original.get())) {
        watched->AddRecordWatcher(table.get());
        table->mWatched = watched;
    }
    return table;
}

Table_Indirect::~Table_Indirect() {
    // The watch ends first, so that the original no longer calls into a table being destroyed.
    // After `DropTemporaryOriginal` the pointer is null and the busy mark, already lowered there,
    // is not lowered twice.
    StopWatching();
    if (mOriginal != nullptr && get_DatabaseEx()) mOriginal->put_IsBusy(false);
}

void Table_Indirect::StopWatching() noexcept {
    if (mWatched != nullptr) mWatched->RemoveRecordWatcher(this);
    mWatched = nullptr;
}

void Table_Indirect::OnRecordDeleted(RecID rec) {
    // Deletions this table makes itself are left out, because it takes those records from its
    // selection as it goes. With `mOwnDeletion.rec` at 7, a notice for 7 is ignored while one for
    // 9 is queued.
    if (rec == mOwnDeletion.rec || (mOwnDeletion.records != nullptr && mOwnDeletion.records->Include(rec))) return;
    mDeleted.push_back(rec);
}

void Table_Indirect::OnAllRecordsDeleted() {
    if (mOwnDeletion.all) return;
    mAllDeleted = true;
    // The flag covers every earlier deletion, so the single RecIDs are no longer needed.
    // `HasDeletedRows` answers true on the flag alone.
    mDeleted.clear();
}

I_TableEx& Table_Indirect::Original() const {
    if (mOriginal == nullptr)
        throw xInternalError(err::kInvalidParameter, "The indirect table's original table is gone");
    return *mOriginal;
}

// ---------------------------------------------------------------------------------------------
// What the original table answers

const String& Table_Indirect::get_Name() const {
    // The method answers a reference, so the empty name has to outlive the call. The result goes
    // by its original's name, not by the one given to `Make`.
    static const String kNoName;
    return mOriginal != nullptr ? mOriginal->get_Name() : kNoName;
}

bool Table_Indirect::get_IsTemporary() const { return mOriginal != nullptr && mOriginal->get_IsTemporary(); }

u32 Table_Indirect::get_PhysicalRecordCount() const {
    // Counts the original's records, not the rows selected from them.
    return mOriginal != nullptr ? mOriginal->get_PhysicalRecordCount() : 0;
}

LockResult Table_Indirect::LockRecord(RecID rec, LockMode mode, u16 owner) {
    // `rec` is handed on as it is: no position is turned into a RecID here.
    return Original().LockRecord(rec, mode, owner);
}
bool Table_Indirect::UnlockRecord(RecID rec, u16 owner) { return Original().UnlockRecord(rec, owner); }
LockMode Table_Indirect::get_LockMode(RecID rec) { return Original().get_LockMode(rec); }
bool Table_Indirect::IsRecordWritable(RecID rec) { return Original().IsRecordWritable(rec); }

void Table_Indirect::DetachFromDatabase() {
    // Only the condition and the order are given up here; the watch on the original lasts until
    // the destructor or `DropTemporaryOriginal` ends it.
    mCondition = nullptr;
    mSortOrder = nullptr;
    Table::DetachFromDatabase();
}

void Table_Indirect::DropTemporaryOriginal() {
    smart_ptr<I_DatabaseEx> database = get_DatabaseEx();
    if (!database || !database->get_IsOpen() || mOriginal == nullptr) return;
    // Only a derived table under the query goes with it: a temporary table, or any table of a
    // RAM database, has a negative ID too and stays.
    smart_ptr<I_TableStorage> storage = mOriginal->get_Storage();
    if (!storage || storage->get_TableKind() != kTableDerived) return;
    // Keeps the original alive through the drop: the catch block and `StopWatching` still use it
    // through plain pointers after `DropTable` has let go of it.
    const smart_ptr<I_Table> original(mOriginal);
    // The drop runs with the busy mark lowered. When it throws, the mark is raised again and the
    // table remains attached to its original as before.
    mOriginal->put_IsBusy(false);
    try {
        database->DropTable(original);
    } catch (...) {
        mOriginal->put_IsBusy(true);
        throw;
    }
    StopWatching();
    mOriginal = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Columns

void Table_Indirect::BuildColumns() {
    I_TableEx& original = Original();
    for (u16 p = 1, n = original.get_FieldCount(); p <= n; ++p) AddColumnLike(original.get_FieldEx(p), String());
}

smart_ptr<I_FieldEx> Table_Indirect::AddColumnLike(const smart_ptr<I_FieldEx>& source, const String& alias) {
    if (!source) return nullptr;
    // The mirror belongs to this table and keeps the source's name unless an alias is given.
    smart_ptr<I_FieldEx> column = CreateFieldLike(source, smart_ptr<I_Table>(this));
    if (!alias.isEmpty()) column->put_Name(alias);
    if (IsCalculatedField(column)) get_CalculatedFields().AddItem(column);
    // The read-ahead chose its served columns from the former set of fields.
    mReadAhead.Reset();
    return column;
}

// A selection of one table shows each field once, so the join index picks nothing here.
void Table_Indirect::AddColumns(const smart_ptr<I_FieldEx>& source, const String& alias, u16) {
    AddColumnLike(source, alias);
}

u32 Table_Indirect::AddColumnsByName(const ArrayOfSmartPtrs<I_ENode>& fields) {
    for (const smart_ptr<I_ENode>& item : fields) {
        if (!item) continue;
        smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(item->get_Field());
        AddColumns(field, field ? field->get_Name() : String(), u16(item->get_JoinIndex()));
    }
    // Counts the items passed in, including null ones and those without a field, which add no
    // column.
    return fields.get_Count();
}

void Table_Indirect::AddComputedColumn(const smart_ptr<I_ENode>& expression, const String& name) {
    if (!expression) return;
    u16 flags = 0;
    u32 length = 0;
    // Fills `flags` and `length` too; the length is used only for text columns, as their maximum.
    const VALUE_TYPE type = expression->get_FieldType(flags, length);
    if (type == 0) return;
    const bool text = type == kTypeString || type == kTypeVarChar;

    smart_ptr<I_PropertyContainer> properties(new PropertyContainer);
    properties->Add(new PropertyLong(String(kJoinColumnIndexProperty), i32(expression->get_JoinIndex())));
    properties->Add(new Prop_MethodTree(expression));
    if (text) properties->Add(new Prop_MaxLen(length));

    smart_ptr<I_FieldEx> column =
        CreateTableField(smart_ptr<I_Table>(this), name, ColumnTypeOf(type), flags, properties);
    // A constant text keeps the collation it was written with, not the table's.
    if (text && expression->IsConstant())
        if (smart_ptr<I_Localizable> localizable = query_interface<I_Localizable>(column))
            localizable->put_Parent(nullptr, true);
    if (IsCalculatedField(column)) get_CalculatedFields().AddItem(column);
    mReadAhead.Reset();
}

smart_ptr<I_Field> Table_Indirect::AddField(const String& name, VALUE_TYPE type, u16 attributes,
                                            const smart_ptr<I_PropertyContainer>& properties) {
    return CreateColumn(name, type, attributes, properties);
}

smart_ptr<I_FieldEx> Table_Indirect::CreateColumn(const String& name, VALUE_TYPE type, u16 attributes,
                                                  const smart_ptr<I_PropertyContainer>& properties) {
    // The field has to exist in the original before a column here can mirror it.
    smart_ptr<I_Field> field = Original().AddField(name, type, attributes, properties);
    return AddColumnLike(query_interface<I_FieldEx>(field), String());
}

void Table_Indirect::RemoveColumn(const smart_ptr<I_FieldEx>& column) {
    // The read-ahead holds references to the fields it serves, so it lets go of them before the
    // column leaves the record.
    mReadAhead.Reset();
    get_Record()->RemoveField(column);
    ArrayOfSmartPtrs<I_FieldEx>& calculated = get_CalculatedFields();
    for (u32 i = 1; i <= calculated.get_Count(); ++i) {
        if (calculated.get_Item(i).get() == column.get()) {
            calculated.RemoveItemByIndex(i);
            // Removing an item shifts the later ones down, so the loop must not go on with the
            // same index; the column is looked for by identity and only its first entry goes.
            break;
        }
    }
}

void Table_Indirect::DropField(const smart_ptr<I_Field>& field) {
    const smart_ptr<I_FieldEx> column = query_interface<I_FieldEx>(field);
    // An index of 0 means that the column is not in this table's record, so a field of another
    // table is ignored.
    if (!column || get_Record()->IndexOf(column) == 0) return;
    if (!IsOriginalField(column)) {
        RemoveColumn(column);
        return;
    }
    // The column may bear an alias: the field to drop is the one whose values it shows.
    const smart_ptr<I_FieldEx> source = column->get_StorageField();
    Original().DropField(source);
    // Every column over the dropped field's values goes with it.
    for (u16 p = get_FieldCount(); p >= 1; --p)
        if (smart_ptr<I_FieldEx> other = get_FieldEx(p); FieldsShareStorage(other.get(), column.get()))
            RemoveColumn(other);
}

smart_ptr<I_Field> Table_Indirect::ChangeFieldType(const smart_ptr<I_Field>& field, VALUE_TYPE, u16,
                                                   const smart_ptr<I_PropertyContainer>&) {
    return field;
}

void Table_Indirect::RemoveLastColumns(u32 count) {
    // The count is read anew after each removal: with 5 columns and `count` 2, column 5 goes, then
    // column 4. A `count` beyond the columns stops when none is left.
    for (u32 i = 0; i < count && get_FieldCount() != 0; ++i) RemoveColumn(get_FieldEx(get_FieldCount()));
}

bool Table_Indirect::IsOriginalField(const smart_ptr<I_FieldEx>& column) const {
    if (!column || mOriginal == nullptr) return false;
    // Decided by the table that owns the stored values, not by name, so an aliased mirror still
    // counts as original. Once the original is dropped the answer is false for every column.
    const smart_ptr<I_FieldEx> owner = column->get_StorageField();
    return owner && owner->get_TableEx().get() == mOriginal;
}

}  // namespace kor
