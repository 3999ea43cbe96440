#include "database/schema/sys_item.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "database/schema/system_table.h"
#include "fields/number_column.h"
#include "kor/storages.h"
#include "kshared/sets/bit_set.h"
#include "kshared/text/number_text.h"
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
      mReadDescription(mDescriptionPtr.get_Value()->Clone(false)),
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
    const u32 last = mTable.get_PhysicalRecordCount();
    const std::optional<NumberColumn> parents = NumberColumn::OfPointers(mParent);
    const std::optional<NumberColumn> descriptions = NumberColumn::OfPointers(mDescriptionPtr);
    if (!parents || !descriptions || !parents->Covers(last) || !descriptions->Covers(last)) {
        rows->ForEach_1_Bit([&](RecID rec) { EnterByRecord(rec); });
        return;
    }
    std::vector<u64> parent, description;
    std::vector<u8> parentNull, descriptionNull;
    parents->ReadAll(last, parent, parentNull);
    descriptions->ReadAll(last, description, descriptionNull);
    // The rows of one parent mostly follow each other.
    Children* current = nullptr;
    RecID currentParent = 0;
    rows->ForEach_1_Bit([&](RecID rec) {
        if (rec > last) {
            EnterByRecord(rec);
            return;
        }
        const RecID owner = parentNull[rec - 1] != 0 ? 0 : RecID(parent[rec - 1]);
        if (current == nullptr || owner != currentParent) {
            current = &mRows[owner];
            currentParent = owner;
        }
        current->push_back({descriptionNull[rec - 1] != 0 ? 0 : RecID(description[rec - 1]), rec});
    });
}

void SysItem::EnterByRecord(RecID rec) {
    mParent.ReadRecValue(rec, mReadPointer);
    mDescriptionPtr.ReadRecValue(rec, mReadDescription);
    Enter(RecID(mReadPointer->get_ULong()), RecID(mReadDescription->get_ULong()), rec);
}

void SysItem::Forget(RecID parent, RecID row) {
    const auto found = mRows.find(parent);
    if (found == mRows.end()) return;
    Children& children = found->second;
    const auto child = std::find_if(children.begin(), children.end(), [row](const Child& c) { return c.row == row; });
    if (child != children.end()) children.erase(child);
    if (children.empty()) mRows.erase(found);
}

RecID SysItem::AddItemRow(RecID parent, SchemaKind kind) {
    const RecID description = mDescription->get_KindRow(kind);
    if (description == 0) return 0;
    mTable.SetBlank(kKeepOldValue);
    mDescriptionPtr.get_ValueForChange(kKeepOldValue)->put_ULong(description);
    if (parent != 0) mParent.get_ValueForChange(kKeepOldValue)->put_ULong(parent);
    const RecID rec = mTable.AddRecord();
    Enter(parent, description, rec);
    return rec;
}

void SysItem::DeleteItemRow(RecID row) {
    if (row == 0) return;
    mTable.put_RecID(row);
    if (mTable.get_RecID() != row) return;
    // The rows that the cascade takes with it, each with its parent: `row` and, level by level,
    // those under it.
    std::vector<std::pair<RecID, RecID>> going{{RecID(mParent.get_Value()->get_ULong()), row}};
    // A damaged file may hold a ring of parents: each row is taken once.
    std::unordered_set<RecID> seen{row};
    for (size_t next = 0; next < going.size(); ++next) {
        const RecID parent = going[next].second;
        const auto below = mRows.find(parent);
        if (below == mRows.end()) continue;
        for (const Child& child : below->second)
            if (seen.insert(child.row).second) going.emplace_back(parent, child.row);
    }
    // A deletion that fails halfway leaves the rows it did not reach in the map.
    struct Forgetting {
        SysItem& items;
        const std::vector<std::pair<RecID, RecID>>& going;
        ~Forgetting() {
            for (const auto& [parent, rec] : going)
                if (!items.mTable.IsRecordExists(rec)) items.Forget(parent, rec);
        }
    } forget{*this, going};
    mTable.DeleteRecord(0);
}

RecID SysItem::FindRow(RecID parent, SchemaKind kind) const {
    const RecID description = mDescription->get_KindRow(kind);
    if (description == 0) return 0;
    const auto found = mRows.find(parent);
    if (found == mRows.end()) return 0;
    RecID lowest = 0;
    for (const Child& child : found->second)
        if (child.description == description && (lowest == 0 || child.row < lowest)) lowest = child.row;
    return lowest;
}

smart_ptr<BitSet> SysItem::FindRows(RecID parent, SchemaKind kind) const {
    const RecID description = mDescription->get_KindRow(kind);
    if (description == 0) return nullptr;
    const auto found = mRows.find(parent);
    if (found == mRows.end()) return nullptr;
    smart_ptr<BitSet> rows;
    for (const Child& child : found->second) {
        if (child.description != description) continue;
        if (!rows) rows = new BitSet(mTable.get_PhysicalRecordCount());
        rows->Append(child.row);
    }
    return rows;
}

String SysItem::ReadText(RecID row, EColumn column, bool* held) {
    if (held != nullptr) *held = false;
    const smart_ptr<I_Value>& value = column == kValue ? mReadValue : mReadTextValue;
    if (row == 0 || !mTable.IsRecordExists(row)) return String();
    Column(column).ReadRecValue(row, value);
    if (value->get_IsNull()) return String();
    if (held != nullptr) *held = true;
    return WholeText(*value);
}

bool SysItem::ReadNumber(RecID row, i32& number) {
    if (row == 0 || !mTable.IsRecordExists(row)) return false;
    mValue.ReadRecValue(row, mReadValue);
    if (mReadValue->get_IsNull()) return false;
    const i32 units = i32(mReadValue->get_StringLength());
    if (units == 0 || units > kNumberRoom) return false;
    UChar text[kNumberRoom + 1];
    mReadValue->get_String(text, units + 1);
    number = u_utol(text, units);
    return true;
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
        Enter(parent, description, mTable.AddRecord());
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
