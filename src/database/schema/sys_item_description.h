#pragma once

#include <array>

#include "database/schema/item_kinds.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kshared/base/unknown.h"

namespace kor {

// The table "sysItemDescription": one row for each row of the item-kind table, in its order.
//
//   "Kind"        Long, unique index      the code
//   "ColumnName"  VarChar(504), indexed   the name
//   "ColumnType"  Byte                    the value type, 0 for a kind
//   "ParentPtr"   ObjectPtr to itself, restrict, indexed
//                                         the owning kind's row; NULL for a kind
//
// The companion borrows the table, which the database owns, and its four columns. It keeps
// the row of every item kind once the table is created or opened, so that finding the row of
// a kind reads no index.
class SysItemDescription final : public Unknown_Imp<I_Unknown> {
public:
    // Makes the table through `database` and its columns; no file is touched.
    explicit SysItemDescription(I_DatabaseEx& database);
    SysItemDescription(const SysItemDescription&) = delete;
    SysItemDescription& operator=(const SysItemDescription&) = delete;

    u64 get_Size() const;
    // Creates the table's files and writes the item-kind table into it.
    void Create();
    // Opens the table's files and, unless the database is read-only, adds the rows an older
    // file lacks and points every property at its kind.
    void Open();
    void Close();
    void Flush();

    // The row holding `code`, found in the table's index; 0 when there is none.
    RecID FindKind(i32 code);
    // The row of item kind `kind` as it stood at the last create or open; 0 when the table
    // has none. A kind outside the item-kind table throws 0x99000.
    RecID get_KindRow(SchemaKind kind) const;

    I_TableEx& get_Table() const { return mTable; }

private:
    ~SysItemDescription() override = default;

    RecID AddKindRow(const ItemKind& item, RecID parent);
    void WriteKinds();
    void RepairKinds();
    void CacheKindRows();

    I_DatabaseEx& mDatabase;
    I_TableEx& mTable;
    I_FieldEx& mKind;
    I_FieldEx& mName;
    I_FieldEx& mType;
    I_FieldEx& mParent;
    smart_ptr<I_Value> mCode;  // the key that `FindKind` looks up
    std::array<RecID, kItemKindCount> mKindRows{};
};

}  // namespace kor
