#include "database/schema/sys_item.h"

#include <unordered_set>
#include <vector>

#include "database/schema/system_table.h"
#include "kor/storages.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"

namespace kor {

namespace {

constexpr u32 kTextLength = 504;
constexpr u32 kTextSegmentSize = 256;

String WholeText(const I_Value& value) {
    String text;
    const i32 units = i32(value.get_StringLength());
    value.get_String(text.getBuffer(units + 1), units + 1);
    text.releaseBuffer(units);
    return text;
}

}  // namespace

SysItem::SysItem(I_DatabaseEx& database)
    : mDatabase(database),
      mDescription(new SysItemDescription(database)),
      mTable(MakeSystemTable(database, "sysItem")),
      mDescriptionPtr(AddSystemColumn(mTable, {.name = "ItemDescrPtr",
                                               .type = kTypeObjectPtr,
                                               .flags = kFieldIndexed,
                                               .target = &mDescription->get_Table(),
                                               .onDeletion = kOnDeletionCascade})),
      mValue(AddSystemColumn(mTable, {"Value", kTypeVarChar, kFieldNullable, kTextLength})),
      mTextValue(AddSystemColumn(
          mTable, {.name = "TextValue", .type = kTypeText, .flags = kFieldNullable, .segmentSize = kTextSegmentSize})),
      mParent(AddSystemColumn(mTable, {.name = "ParentPtr",
                                       .type = kTypeObjectPtr,
                                       .flags = kFieldIndexed,
                                       .target = &mTable,
                                       .onDeletion = kOnDeletionCascade})),
      mReadPointer(mParent.get_Value()->Clone(false)),
      mReadValue(mValue.get_Value()->Clone(false)),
      mReadTextValue(mTextValue.get_Value()->Clone(false)),
      mTextColumns(new BitSet(kTextValue)) {
    mTextColumns->Append(kValue);
    mTextColumns->Append(kTextValue);
    SetSystemTableEncoding(mTable, mDatabase);
}

u64 SysItem::get_Size() const { return mTable.get_Size() + mDescription->get_Size(); }

void SysItem::Create() {
    SetSystemTableEncoding(mTable, mDatabase);
    mDescription->Create();
    mTable.get_Storage()->Create();
    mRows.clear();
}

void SysItem::Open() {
    SetSystemTableEncoding(mTable, mDatabase);
    mDescription->Open();
    mTable.get_Storage()->Open();
    FillRowMap();
}

void SysItem::Close() {
    mRows.clear();
    mDescription->Close();
    mTable.get_Storage()->Close();
}

void SysItem::Flush() {
    mDescription->Flush();
    mTable.get_Storage()->Flush();
}

void SysItem::FillRowMap() {
    mRows.clear();
    const smart_ptr<BitSet> rows = mTable.SelectAllRecords();
    if (!rows) return;
    const smart_ptr<I_Value> description = mDescriptionPtr.get_Value()->Clone(false);
    rows->ForEach_1_Bit([&](RecID rec) {
        mParent.ReadRecValue(rec, mReadPointer);
        mDescriptionPtr.ReadRecValue(rec, description);
        mRows.emplace(Key(mReadPointer->get_ULong(), description->get_ULong()), rec);
    });
}

RecID SysItem::AddItemRow(RecID parent, SchemaKind kind) {
    const RecID description = mDescription->get_KindRow(kind);
    if (description == 0) return 0;
    mTable.SetBlank(kKeepOldValue);
    mDescriptionPtr.get_ValueForChange(kKeepOldValue)->put_ULong(description);
    if (parent != 0) mParent.get_ValueForChange(kKeepOldValue)->put_ULong(parent);
    const RecID rec = mTable.AddRecord();
    mRows.emplace(Key(parent, description), rec);
    return rec;
}

void SysItem::DeleteItemRow(RecID row) {
    if (row == 0) return;
    mTable.put_RecID(row);
    if (mTable.get_RecID() != row) return;
    // The rows that the cascade takes with it: `row` and, level by level, those under it.
    std::vector<std::multimap<u64, RecID>::iterator> going;
    const auto own = mRows.equal_range(Key(mParent.get_Value()->get_ULong(), mDescriptionPtr.get_Value()->get_ULong()));
    for (auto it = own.first; it != own.second; ++it)
        if (it->second == row) going.push_back(it);
    // A damaged file may hold a ring of parents: each row is taken once.
    std::unordered_set<RecID> seen{row};
    for (size_t next = 0; next < going.size(); ++next) {
        const RecID parent = going[next]->second;
        for (auto it = mRows.lower_bound(Key(parent, 0)); it != mRows.end() && (it->first >> 32) == parent; ++it)
            if (seen.insert(it->second).second) going.push_back(it);
    }
    // A deletion that fails halfway leaves the rows it did not reach in the map.
    struct Forget {
        SysItem& items;
        std::vector<std::multimap<u64, RecID>::iterator>& going;
        ~Forget() {
            for (auto it : going)
                if (!items.mTable.IsRecordExists(it->second)) items.mRows.erase(it);
        }
    } forget{*this, going};
    mTable.DeleteRecord(0);
}

RecID SysItem::FindRow(RecID parent, SchemaKind kind) const {
    const RecID description = mDescription->get_KindRow(kind);
    if (description == 0) return 0;
    const auto found = mRows.equal_range(Key(parent, description));
    RecID lowest = 0;
    for (auto it = found.first; it != found.second; ++it)
        if (lowest == 0 || it->second < lowest) lowest = it->second;
    return lowest;
}

smart_ptr<BitSet> SysItem::FindRows(RecID parent, SchemaKind kind) const {
    const RecID description = mDescription->get_KindRow(kind);
    if (description == 0) return nullptr;
    const auto found = mRows.equal_range(Key(parent, description));
    if (found.first == found.second) return nullptr;
    smart_ptr<BitSet> rows = new BitSet(mTable.get_PhysicalRecordCount());
    for (auto it = found.first; it != found.second; ++it) rows->Append(it->second);
    return rows;
}

String SysItem::ReadText(RecID row, EColumn column, bool* held) {
    const smart_ptr<I_Value>& value = column == kValue ? mReadValue : mReadTextValue;
    if (held != nullptr) *held = false;
    if (row == 0 || !mTable.IsRecordExists(row)) return String();
    Column(column).ReadRecValue(row, value);
    if (value->get_IsNull()) return String();
    if (held != nullptr) *held = true;
    return WholeText(*value);
}

void SysItem::PutText(RecID parent, SchemaKind kind, EColumn column, const UChar* text, i32 length, bool clearOther) {
    const RecID description = mDescription->get_KindRow(kind);
    if (description == 0) return;
    I_FieldEx& target = Column(column);
    const RecID row = FindRow(parent, kind);
    if (row == 0) {
        mTable.SetBlank(kKeepOldValue);
        mDescriptionPtr.get_ValueForChange(kKeepOldValue)->put_ULong(description);
        if (text != nullptr) target.get_ValueForChange(kKeepOldValue)->put_String(text, text + length);
        mParent.get_ValueForChange(kKeepOldValue)->put_ULong(parent);
        const RecID rec = mTable.AddRecord();
        mRows.emplace(Key(parent, description), rec);
        return;
    }
    mTable.put_RecID(row, mTextColumns);
    if (text != nullptr)
        target.get_ValueForChange(kKeepOldValue)->put_String(text, text + length);
    else
        target.put_IsNull(true, kKeepOldValue);
    if (clearOther) {
        I_FieldEx& other = Column(column == kValue ? kTextValue : kValue);
        if (!other.get_IsNull()) other.put_IsNull(true, kKeepOldValue);
    }
    mTable.UpdateRecord(0);
}

}  // namespace kor
