#pragma once

#include <vector>

#include "database/schema/sys_item_description.h"
#include "database/schema/sys_item_rows.h"
#include "fields/string_fields.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kshared/base/unknown.h"

namespace kor {

class BitSet;

// The table "sysItem": one row for each schema object and one for each stored property, each
// pointing to the row of the object it belongs to, so that the rows form one tree whose root
// is the database's own row, RecID 1.
//
//   "ItemDescrPtr"  ObjectPtr to "sysItemDescription", cascade, indexed
//                                      what the row is: a kind's row (an object) or a
//                                      property's row (a value)
//   "Value"         VarChar(504), nullable   a property's text
//   "TextValue"     Text, 256-byte segments, nullable
//                                      a property's text of 504 characters or more
//   "ParentPtr"     ObjectPtr to itself, cascade, indexed
//                                      the owning object's row; NULL for the database
//
// Deleting a row deletes, through the cascade of "ParentPtr", every row below it.
//
// The companion finds a row by its parent and its description row in an index of each parent's
// rows, which it builds at open from one read of the two pointer columns and keeps in step
// with each row it adds and deletes, so that no property access searches the table. It borrows
// the table, which the database owns, and its columns, and owns the description's companion.
class SysItem final : public Unknown_Imp<I_Unknown> {
public:
    enum EColumn : u16 {
        kValue = 2,  // the column's user position
        kTextValue = 3,
    };

    // Makes "sysItemDescription" first and then "sysItem", through `database`.
    explicit SysItem(I_DatabaseEx& database);
    SysItem(const SysItem&) = delete;
    SysItem& operator=(const SysItem&) = delete;

    // Both tables.
    u64 get_Size() const;
    void Create();
    void Open();
    void Close();
    void Flush();

    // A new object row of `kind` under `parent` (0: none); 0, with nothing added, when the
    // description has no row for the kind.
    RecID AddItemRow(RecID parent, SchemaKind kind);
    // Deletes a live row and every row below it.
    void DeleteItemRow(RecID row);

    // The lowest row of `kind` under `parent`, or 0.
    RecID FindRow(RecID parent, SchemaKind kind) const;
    // Every row of `kind` under `parent`, or null when there is none.
    smart_ptr<BitSet> FindRows(RecID parent, SchemaKind kind) const;

    // The text of one column of a live row; empty for NULL. `held` (when given) tells whether
    // the column holds a text, so that an empty text and no text stay apart.
    String ReadText(RecID row, EColumn column, bool* held = nullptr);
    // The number that "Value" of a live row spells, read as a text's `parseInt` reads it,
    // without making the text. False, with `number` untouched, when the column is NULL, empty
    // or longer than `kNumberRoom` units: such a row is read by `ReadText`.
    bool ReadNumber(RecID row, i32& number);
    static constexpr i32 kNumberRoom = 32;

    // While the schema loads, `ReadNumber` and `ReadText` answer from the texts of "Value" and
    // the NULLs of "TextValue" of every live row, read in one run at `BeginLoad`, and `FindRow`
    // from a table of the lowest row of each parent and kind, made there: a load reads a dozen
    // properties of each field. Any write through the companion, `Close` and `EndLoad` drop
    // them. A load takes them between the two calls only, as the table may be written
    // through other roads after it.
    void BeginLoad();
    void EndLoad();
    // Writes `text` (null: NULL) into `column` of the property row of `kind` under `parent`,
    // making the row when there is none. `clearOther` also sets the other text column to
    // NULL. Nothing is written when the description has no row for the property.
    void PutText(RecID parent, SchemaKind kind, EColumn column, const UChar* text, i32 length, bool clearOther);

    I_TableEx& get_Table() const { return mTable; }
    SysItemDescription& get_Description() const { return *mDescription; }

private:
    ~SysItem() override = default;

    using Child = SysItemRows::Child;

    I_FieldEx& Column(EColumn column) const { return column == kValue ? mValue : mTextValue; }
    void FillRowMap();
    // Reads the parent and description of a live row through the fields: the road for columns
    // whose data files do not hold every record.
    SysItemRows::Entry ReadEntry(RecID rec);

    I_DatabaseEx& mDatabase;
    smart_ptr<SysItemDescription> mDescription;
    I_TableEx& mTable;
    I_FieldEx& mDescriptionPtr;
    I_FieldEx& mValue;
    I_FieldEx& mTextValue;
    I_FieldEx& mParent;
    // Parent row (0: none) -> its rows. Every live row stands in it exactly once.
    SysItemRows mRows;
    // Reused for reading single values without touching the current record.
    smart_ptr<I_Value> mReadPointer;
    smart_ptr<I_Value> mReadDescription;
    smart_ptr<I_Value> mReadValue;
    smart_ptr<I_Value> mReadTextValue;
    smart_ptr<BitSet> mTextColumns;  // the user positions of "Value" and "TextValue"
    // What `BeginLoad` read: the texts of "Value" of every row of the table, and for each row
    // whether it is live, which answers from them, and which of its columns are NULL.
    enum LoadedState : u8 {
        kLoadedLive = 1,
        kLoadedValueNull = 2,
        kLoadedTextValueNull = 4,
    };
    u8 LoadedStateOf(RecID row) const { return row < mLoadedState.size() ? mLoadedState[row] : 0; }
    KVarChar::UnitsRun mLoaded;
    std::vector<u8> mLoadedState;
    // What `BeginLoad` made of the row map: open addressing over a power of two of slots, at
    // most half of them taken, keyed by parent and description; a row of 0 is a free slot.
    struct LoadedRow {
        u64 key;
        RecID row;
    };
    static u64 RowKey(RecID parent, RecID description) { return (u64(parent) << 32) | description; }
    // The parent and the description both reach the top bits that choose the slot: rows of
    // neighbouring parents and kinds would otherwise fall into runs of one another's slots.
    size_t SlotOf(u64 key) const {
        key ^= key >> 29;
        return size_t((key * 0x9E3779B97F4A7C15ull) >> mLoadedShift);
    }
    void MakeLoadedRows();
    std::vector<LoadedRow> mLoadedRows;
    u32 mLoadedShift = 0;
};

}  // namespace kor
