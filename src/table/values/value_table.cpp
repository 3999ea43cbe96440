#include "table/values/value_table.h"

#include <algorithm>
#include <optional>

#include "exchange/text/exchange.h"
#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "fields/string_fields.h"
#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/fld_string.h"
#include "kshared/base/exception.h"
#include "kshared/io/file_ram.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "table/record_buffer.h"

namespace kor {

namespace {

// Columns are nullable and have no files of their own.
constexpr u16 kColumnAttributes = kFieldNullable | kFieldMethod;

// The field type that holds an item of `kind`; kTypeEmpty for a kind no column takes.
VALUE_TYPE ColumnTypeOf(ENodeDataType kind) {
    switch (kind) {
        case kDataUnknown:
            return kTypeLong;
        case kDataInteger:
            return kTypeLLong;
        case kDataDouble:
            return kTypeDouble;
        case kDataString:
            return kTypeString;
        case kDataDateTime:
            return kTypeDateTime;
        case kDataDate:
            return kTypeDate;
        case kDataTime:
            return kTypeTime;
    }
    return kTypeEmpty;
}

}  // namespace

smart_ptr<TableOnValues> TableOnValues::Make(I_Database* database, const std::vector<ValueRow>* rows,
                                             const String& name, std::vector<String> columnNames, RowWindow window) {
    // The table is held while its columns are made, which take references to it.
    smart_ptr<TableOnValues> table(new TableOnValues(database, rows, name, std::move(columnNames), window));
    table->mRecord = CreateRecord(kTableStorageSeparate, table.get());
    table->MakeColumns();
    return table;
}

TableOnValues::TableOnValues(I_Database* database, const std::vector<ValueRow>* rows, const String& name,
                             std::vector<String> columnNames, RowWindow window)
    : mDatabase(database),
      mName(name),
      mColumnNames(std::move(columnNames)),
      mRows(rows),
      mFirst(rows != nullptr ? std::min(window.first, rows->size()) : 0),
      mRowCount(rows != nullptr ? u32(std::min(window.count, rows->size() - mFirst)) : 0) {
    mCurrent = mRowCount != 0 ? 1 : 0;
}

TableOnValues::~TableOnValues() {
    if (mRecord) Field_Imp::MarkTableGone(*mRecord);
    mRecord = nullptr;
}

void* TableOnValues::QueryInterface(InterfaceID iid) noexcept {
    return InterfaceTableQueryInterface<TableOnValues, I_Table, I_TableEx>(this, iid);
}

smart_ptr<I_Database> TableOnValues::get_Database() const { return smart_ptr<I_Database>(mDatabase); }

smart_ptr<I_DatabaseEx> TableOnValues::get_DatabaseEx() const {
    return mDatabase != nullptr ? query_interface<I_DatabaseEx>(mDatabase) : nullptr;
}

// Columns.

void TableOnValues::MakeColumns() {
    if (mRows == nullptr || mRows->empty()) return;
    const ValueRow& first = (*mRows)[0];
    for (u32 i = 1; i <= first.size(); ++i) {
        I_ENode* item = first[i - 1].get();
        if (item == nullptr) continue;
        // A NULL of no type gives the column no type of its own: the first row that has one
        // does, as in (VALUES (NULL), ('abc')).
        for (const ValueRow& row : *mRows) {
            if (item->get_DataType() != kDataUnknown) break;
            if (i <= row.size() && row[i - 1]) item = row[i - 1].get();
        }
        VALUE_TYPE type = ColumnTypeOf(item->get_DataType());
        if (type == kTypeEmpty) continue;
        // A constant above the signed range keeps its value in an unsigned column.
        if (type == kTypeLLong && item->IsConstant()) {
            u16 flags = 0;
            u32 length = 0;
            if (item->get_FieldType(flags, length) == kTypeULLong) type = kTypeULLong;
        }
        // A column of whole numbers where a later row holds a real holds reals: (VALUES (1), (2.5)).
        if (type == kTypeLLong || type == kTypeULLong || type == kTypeLong) {
            const auto real = [i](const ValueRow& row) {
                return i <= row.size() && row[i - 1] && row[i - 1]->get_DataType() == kDataDouble;
            };
            if (std::any_of(mRows->begin() + 1, mRows->end(), real)) type = kTypeDouble;
        }
        String name;
        if (i <= mColumnNames.size()) {
            name = mColumnNames[i - 1];
        } else {
            name = String("No_name");
            name.addUInt(i);
        }
        smart_ptr<I_PropertyContainer> properties;
        if (type == kTypeString) {
            // The column is as long as the longest row's text, so that a reader that sizes its
            // own copies by the column, a set operation among them, cuts none of them. A bound
            // that no String column holds comes of a huge count, which no text result reaches:
            // the column is a Text, and a value that long is refused where it is made.
            u32 length = 0;
            for (const ValueRow& row : *mRows)
                if (i <= row.size() && row[i - 1]) length = std::max(length, row[i - 1]->get_MaxLength(0));
            if (length > KString::kLargestMaxLength) {
                type = kTypeText;
            } else {
                properties = new PropertyContainer;
                properties->Add(new Prop_MaxLen(length));
            }
        }
        smart_ptr<I_FieldEx> column =
            CreateTableField(smart_ptr<I_Table>(this), name, type, kColumnAttributes, properties);
        if (item->get_SpecialTag() == kTagDefault) column->put_DefaultValue(column->get_Value());
    }
}

void TableOnValues::LoadRow() {
    if (mCurrent == 0 || !mRecord || mCurrent == mLoaded) return;
    mLoaded = mCurrent;
    const ValueRow& row = (*mRows)[mFirst + mCurrent - 1];
    const u16 count = mRecord->get_FieldCount();
    for (u16 i = 1; i <= count && i <= row.size(); ++i) {
        smart_ptr<I_FieldEx> column = mRecord->get_Field(i);
        const smart_ptr<I_ENode>& item = row[i - 1];
        if (!column || !item) continue;
        if (column->QueryInterface(I_FldString::kIID) == nullptr) {
            WriteResultInRange(*column->get_Value(), *item, 0);
            continue;
        }
        // The text is read first: an item may know its length only once it has a value. The
        // column grows to hold it, which a maximum length that is too low (a BLOB's hexadecimal
        // text) does not cut.
        const std::optional<String> text = item->get_String(0, kNoLengthLimit);
        const bool isNull = !text || item->IsNull();
        const u32 length = std::max(item->get_MaxLength(0), text ? u32(text->length()) : 0u);
        if (column->get_MaxLength() < length) column->put_MaxLength(length);
        const smart_ptr<I_Value> value = column->get_Value();
        value->put_String(text ? *text : String());
        value->put_IsNull(isNull);
    }
}

u16 TableOnValues::get_FieldCount() const { return mRecord ? mRecord->get_FieldCount() : 0; }

smart_ptr<I_Field> TableOnValues::get_Field(const String& name) const { return get_FieldEx(name); }

smart_ptr<I_Field> TableOnValues::get_Field(u16 position) const { return get_FieldEx(position); }

smart_ptr<I_FieldEx> TableOnValues::get_FieldEx(const String& name) const {
    return mRecord ? mRecord->get_Field(name) : nullptr;
}

smart_ptr<I_FieldEx> TableOnValues::get_FieldEx(u16 position) const {
    return mRecord ? mRecord->get_Field(position) : nullptr;
}

// Moving between the rows.

void TableOnValues::put_RecID(RecID rec) {
    if (rec > mRowCount) return;
    mCurrent = rec;
    LoadRow();
}

bool TableOnValues::FirstRecord() {
    mCurrent = mRowCount != 0 ? 1 : 0;
    LoadRow();
    return mCurrent != 0;
}

bool TableOnValues::LastRecord() {
    mCurrent = mRowCount;
    LoadRow();
    return mCurrent != 0;
}

bool TableOnValues::NextRecord() {
    if (mCurrent >= mRowCount) return false;
    ++mCurrent;
    LoadRow();
    return true;
}

bool TableOnValues::PrevRecord() {
    if (mCurrent < 2) return false;
    --mCurrent;
    LoadRow();
    return true;
}

// Locks.

RecordLocker& TableOnValues::Locker() {
    if (!mLocker.get_LockFile()) {
        mLocker.put_Table(this);
        smart_ptr<I_File> file(new File_RAM());
        mLocker.CreateLockFile(file.get());
    }
    return mLocker;
}

LockResult TableOnValues::LockRecord(RecID rec, LockMode mode, u16 owner) {
    return Locker().LockRecord(rec, mode, owner);
}

bool TableOnValues::UnlockRecord(RecID rec, u16 owner) { return Locker().UnlockRecord(rec, owner); }

LockMode TableOnValues::get_LockMode(RecID rec) {
    return mLocker.get_LockFile() ? mLocker.get_LockMode(rec) : LockMode::kFree;
}

bool TableOnValues::IsRecordWritable(RecID rec) { return Locker().IsWritable(rec); }

smart_ptr<Set> TableOnValues::FindLockedRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner) {
    if (!mLocker.get_LockFile() || !selection) return nullptr;
    return mLocker.FindLockedRecords(selection.get(), mode, owner);
}

LockResult TableOnValues::LockRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner, bool withSources) {
    return LockRecords(selection.get(), mode, owner, withSources);
}

bool TableOnValues::UnlockRecords(const smart_ptr<Set>& selection, u16 owner, bool withSources) {
    return UnlockRecords(selection.get(), owner, withSources);
}

LockResult TableOnValues::LockRecords(const Set* records, LockMode mode, u16 owner, bool) {
    RecordLocker& locker = Locker();
    // Without a set the table has no selection of all its rows to give: the empty set's
    // conflict.
    if (records == nullptr) return LockConflict{this, 0};
    return locker.LockRecords(*records, mode, owner);
}

bool TableOnValues::UnlockRecords(const Set* records, u16 owner, bool) {
    RecordLocker& locker = Locker();
    return records != nullptr && locker.UnlockRecords(records, owner);
}

// Data exchange.

void TableOnValues::Export(u32 kind, const smart_ptr<I_Location>& location,
                           const smart_ptr<const I_PropertyContainer>& options) {
    kor::Export(kind, smart_ptr<I_Table>(this), location, options);
}

// The rows never change: an import that stored nothing would be reported as done.
u32 TableOnValues::Import(u32, const smart_ptr<I_Location>&, const smart_ptr<const I_PropertyContainer>&, u32) {
    throw xFeatureError(err::kFeatureNotSupported, String("Import"));
}

}  // namespace kor
