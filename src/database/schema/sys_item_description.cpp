/*
 * Keeps the table that gives each item kind and property a row, and an array of those rows for
 * quick lookup. Creating writes the whole list, while opening a writable database first adds or
 * repoints rows where needed. Both end by filling the array through FindKind, which searches the
 * index; get_KindRow then reads the array alone, so it sees no row added after that.
 */
#include "database/schema/sys_item_description.h"

#include "database/schema/system_table.h"
#include "kor/storages.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"

namespace kor {

namespace {

constexpr u32 kTextLength = 504;

}  // namespace

SysItemDescription::SysItemDescription(I_DatabaseEx& database)
    : mDatabase(database),
      mTable(MakeSystemTable(database, "sysItemDescription")),
      mKind(AddSystemColumn(mTable, {"Kind", kTypeLong, kFieldIndexed | kFieldUnique})),
      mName(AddSystemColumn(mTable, {"ColumnName", kTypeVarChar, kFieldIndexed, kTextLength})),
      mType(AddSystemColumn(mTable, {"ColumnType", kTypeByte, kFieldNoFlags})),
      mParent(AddSystemColumn(mTable, {.name = "ParentPtr",
                                       .type = kTypeObjectPtr,
                                       .flags = kFieldIndexed,
                                       .target = &mTable,
                                       .onDeletion = kOnDeletionRestrict})),
      mCode(mKind.get_Value()->Clone(false)) {
    SetSystemTableEncoding(mTable, mDatabase);
}

u64 SysItemDescription::get_Size() const { return mTable.get_Size(); }

void SysItemDescription::Create() {
    SetSystemTableEncoding(mTable, mDatabase);
    mTable.get_Storage()->Create();
    WriteKinds();
    mTable.get_Storage()->Flush();
    CacheKindRows();
}

void SysItemDescription::Open() {
    SetSystemTableEncoding(mTable, mDatabase);
    mTable.get_Storage()->Open();
    // Comes before the caching, so that rows added here are in the array. In a read-only database
    // a missing kind stays at 0.
    if (!mDatabase.get_IsReadOnly()) RepairKinds();
    CacheKindRows();
}

void SysItemDescription::Close() {
    // After this each kind in range answers 0, as if it had no row.
    mKindRows.fill(0);
    mTable.get_Storage()->Close();
}

void SysItemDescription::Flush() { mTable.get_Storage()->Flush(); }

// The key value is reused by each call, so a call overwrites the code of the one before.
RecID SysItemDescription::FindKind(i32 code) {
    mCode->put_Long(code);
    return mKind.FindFirstValue(mCode, nullptr, false);
}

RecID SysItemDescription::get_KindRow(SchemaKind kind) const {
    // Called only for its check: it throws for a kind out of range, which would otherwise index
    // past the array.
    ItemKindAt(kind);
    return mKindRows[kind];
}

RecID SysItemDescription::AddKindRow(const ItemKind& item, RecID parent) {
    mTable.SetBlank(kKeepOldValue);
    mKind.get_ValueForChange(kKeepOldValue)->put_Long(item.code);
    mName.get_ValueForChange(kKeepOldValue)->put_String(String(item.name));
    mType.get_ValueForChange(kKeepOldValue)->put_Byte(u8(item.type));
    // A kind has no owner, so its pointer stays as SetBlank left it.
    if (parent != 0) mParent.get_ValueForChange(kKeepOldValue)->put_ULong(parent);
    return mTable.AddRecord();
}

void SysItemDescription::WriteKinds() {
    // Into an empty table the kinds go first, at RecIDs 1 to 17: an owner number is its row.
    for (const ItemKind& item : kItemKinds) AddKindRow(item, item.owner);
}

// Works in two passes, first adding missing rows and then correcting parents. The table is
// diagnosed once, just before the first addition, and a failed diagnosis skips the second pass
// too.
void SysItemDescription::RepairKinds() {
    bool checked = false;
    for (const ItemKind& item : kItemKinds) {
        if (FindKind(item.code) != 0) continue;
        // A damaged description is left as it is.
        if (!checked) {
            checked = true;
            if (!mTable.Diagnose(nullptr, 2)) return;
        }
        // The kinds come first, so an owner is there before its properties.
        const RecID parent = item.owner != 0 ? FindKind(kItemKinds[item.owner - 1].code) : 0;
        AddKindRow(item, parent);
    }
    // An older file may point a property at another row than its kind's.
    const smart_ptr<I_Value> stored = mParent.get_Value()->Clone(false);
    // The owner is a position counted from 1, so owner 3 is kItemKinds[2]. Its row is looked up by
    // code, because in an existing file it need not equal the position.
    for (const ItemKind& item : kItemKinds) {
        if (item.owner == 0) continue;
        const RecID kind = FindKind(kItemKinds[item.owner - 1].code);
        const RecID row = FindKind(item.code);
        if (row == 0) continue;
        mParent.ReadRecValue(row, stored);
        // A pointer that is already right is not written again.
        if (stored->get_ULong() == kind) continue;
        mTable.put_RecID(row);
        mParent.get_ValueForChange(kKeepOldValue)->put_ULong(kind);
        mTable.UpdateRecord(0);
    }
}

void SysItemDescription::CacheKindRows() {
    for (u32 kind = 0; kind < kItemKindCount; ++kind) mKindRows[kind] = FindKind(kItemKinds[kind].code);
}

}  // namespace kor
