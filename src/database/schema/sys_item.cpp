/*
 * Stores schema objects and their properties as rows of one self-referencing table and answers
 * lookups from an in-memory map of each parent's rows. Opening fills the map from the two pointer
 * columns, and adding or deleting rows keeps it in step, so the find methods need not search the
 * table. A kind is first turned into its description row; a kind without one ends the call with
 * nothing found or written. Between BeginLoad and EndLoad reads are answered from a snapshot,
 * which is dropped before a row is written.
 */
#include "database/schema/sys_item.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "database/schema/system_table.h"
#include "fields/number_column.h"
#include "fields/string_fields.h"
#include "kor/storages.h"
#include "kshared/sets/bit_set.h"
#include "kshared/text/number_text.h"
#include "kshared/values/value.h"

namespace kor {

namespace {

constexpr u32 kTextLength = 504;
constexpr u32 kTextSegmentSize = 256;

// The buffer has room for one unit more than the text, for the terminator, and releaseBuffer then
// sets the length to the text alone.
String WholeText(const I_Value& value) {
    String text;
    const i32 units = i32(value.get_StringLength());
    value.get_String(text.getBuffer(units + 1), units + 1);
    text.releaseBuffer(units);
    return text;
}

}  // namespace

// Members are initialised in the order the class declares them, and that order matters: the
// description's table must be there to serve as the target of ItemDescrPtr, and the columns are
// added in turn, which puts Value second and TextValue third, as EColumn says.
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
    // PutText hands this set to put_RecID, so it holds both columns that PutText may change or
    // test.
    mTextColumns->Append(kValue);
    mTextColumns->Append(kTextValue);
    SetSystemTableEncoding(mTable, mDatabase);
}

u64 SysItem::get_Size() const { return mTable.get_Size() + mDescription->get_Size(); }

void SysItem::Create() {
    EndLoad();
    SetSystemTableEncoding(mTable, mDatabase);
    mDescription->Create();
    mTable.get_Storage()->Create();
    mRows.Clear();
}

// FillRowMap comes last because it reads the table, whose files must be open by then.
void SysItem::Open() {
    SetSystemTableEncoding(mTable, mDatabase);
    mDescription->Open();
    mTable.get_Storage()->Open();
    FillRowMap();
}

// The snapshot and the map go before the files close, so that no lookup answers from a closed
// table.
void SysItem::Close() {
    EndLoad();
    mRows.Clear();
    mDescription->Close();
    mTable.get_Storage()->Close();
}

void SysItem::Flush() {
    mDescription->Flush();
    mTable.get_Storage()->Flush();
}

// The quick way reads both pointer columns whole and picks the live rows out of them. When either
// column cannot be read so, or does not reach the last record, each row goes through ReadEntry
// instead.
void SysItem::FillRowMap() {
    mRows.Clear();
    const smart_ptr<BitSet> rows = mTable.SelectAllRecords();
    if (!rows) return;
    const u32 last = mTable.get_PhysicalRecordCount();
    std::vector<SysItemRows::Entry> entries;
    entries.reserve(rows->get_Count());
    const std::optional<NumberColumn> parents = NumberColumn::OfPointers(mParent);
    const std::optional<NumberColumn> descriptions = NumberColumn::OfPointers(mDescriptionPtr);
    if (!parents || !descriptions || !parents->Covers(last) || !descriptions->Covers(last)) {
        rows->ForEach_1_Bit([&](RecID rec) { entries.push_back(ReadEntry(rec)); });
        mRows.Build(entries, last);
        return;
    }
    std::vector<u64> parent, description;
    std::vector<u8> parentNull, descriptionNull;
    parents->ReadAll(last, parent, parentNull);
    descriptions->ReadAll(last, description, descriptionNull);
    rows->ForEach_1_Bit([&](RecID rec) {
        // The arrays end at last, so a live row beyond it is read by itself, in its turn, which
        // keeps the entries in the order that Build needs.
        if (rec > last) {
            entries.push_back(ReadEntry(rec));
            return;
        }
        // RecIDs count from 1 and the arrays from 0, so row 5 is at index 4. A NULL pointer
        // becomes 0, which the map takes as no parent.
        entries.push_back({parentNull[rec - 1] != 0 ? 0 : RecID(parent[rec - 1]),
                           {descriptionNull[rec - 1] != 0 ? 0 : RecID(description[rec - 1]), rec}});
    });
    mRows.Build(entries, last);
}

SysItemRows::Entry SysItem::ReadEntry(RecID rec) {
    mParent.ReadRecValue(rec, mReadPointer);
    mDescriptionPtr.ReadRecValue(rec, mReadDescription);
    return {RecID(mReadPointer->get_ULong()), {RecID(mReadDescription->get_ULong()), rec}};
}

RecID SysItem::AddItemRow(RecID parent, SchemaKind kind) {
    // The snapshot does not know the new row, so it has to go.
    EndLoad();
    const RecID description = mDescription->get_KindRow(kind);
    if (description == 0) return 0;
    mTable.SetBlank(kKeepOldValue);
    mDescriptionPtr.get_ValueForChange(kKeepOldValue)->put_ULong(description);
    if (parent != 0) mParent.get_ValueForChange(kKeepOldValue)->put_ULong(parent);
    const RecID rec = mTable.AddRecord();
    // Done after AddRecord, which gives the row its number; if that throws, the map is unchanged.
    mRows.Add(parent, description, rec);
    return rec;
}

// Collects the subtree from the map before deleting, since the table's cascade removes the lower
// rows without telling the map. For row 5 under row 1, with children 8 and 9, going becomes (1,
// 5), (5, 8), (5, 9).
void SysItem::DeleteItemRow(RecID row) {
    if (row == 0) return;
    EndLoad();
    mTable.put_RecID(row);
    // DeleteRecord below is not given this row's number, so the table must already stand on it.
    if (mTable.get_RecID() != row) return;
    // The rows that the cascade takes with it, each with its parent: `row` and, level by level,
    // those under it.
    std::vector<std::pair<RecID, RecID>> going{{RecID(mParent.get_Value()->get_ULong()), row}};
    // A damaged file may hold a ring of parents: each row is taken once.
    std::unordered_set<RecID> seen{row};
    for (size_t next = 0; next < going.size(); ++next) {
        // Copied rather than referenced, because emplace_back below may move the vector's storage.
        const RecID parent = going[next].second;
        mRows.ForEachChild(parent, [&](const Child& child) {
            if (seen.insert(child.row).second) going.emplace_back(parent, child.row);
        });
    }
    // A deletion that fails halfway leaves the rows it did not reach in the map.
    struct Forgetting {
        SysItem& items;
        const std::vector<std::pair<RecID, RecID>>& going;
        // Runs on a normal exit and when DeleteRecord throws, and asks the table about each
        // collected row before taking it out of the map.
        ~Forgetting() {
            for (const auto& [parent, rec] : going)
                if (!items.mTable.IsRecordExists(rec)) items.mRows.Remove(parent, rec);
        }
    } forget{*this, going};
    mTable.DeleteRecord(0);
}

// Uses the slots made by BeginLoad when they are there. Otherwise it scans all of the parent's
// rows, as one kind may occur more than once and rows added later stand in the order they came.
RecID SysItem::FindRow(RecID parent, SchemaKind kind) const {
    const RecID description = mDescription->get_KindRow(kind);
    if (description == 0) return 0;
    if (!mLoadedRows.empty()) {
        const u64 key = RowKey(parent, description);
        for (size_t slot = SlotOf(key);; slot = (slot + 1) & (mLoadedRows.size() - 1)) {
            const LoadedRow& entry = mLoadedRows[slot];
            // A free slot ends the probing, since the key would have been stored here or earlier.
            // At least half the slots are free, so the loop ends.
            if (entry.row == 0) return 0;
            if (entry.key == key) return entry.row;
        }
    }
    RecID lowest = 0;
    mRows.ForEachChild(parent, [&](const Child& child) {
        if (child.description == description && (lowest == 0 || child.row < lowest)) lowest = child.row;
    });
    return lowest;
}

// Passes over the parent's rows twice, first for the highest match and then to fill the set:
// matches at rows 7 and 12 give a set made for 12.
smart_ptr<BitSet> SysItem::FindRows(RecID parent, SchemaKind kind) const {
    const RecID description = mDescription->get_KindRow(kind);
    if (description == 0) return nullptr;
    // The set reaches as far as its last row, not the table's: a load asks this of every object.
    RecID highest = 0;
    mRows.ForEachChild(parent, [&](const Child& child) {
        if (child.description == description) highest = std::max(highest, child.row);
    });
    if (highest == 0) return nullptr;
    smart_ptr<BitSet> rows = new BitSet(highest);
    mRows.ForEachChild(parent, [&](const Child& child) {
        if (child.description == description) rows->Append(child.row);
    });
    return rows;
}

// Tries the snapshot first, then the table. The snapshot has the texts of Value but only the NULLs
// of TextValue, so a TextValue that is not NULL is read from the table even during a load.
String SysItem::ReadText(RecID row, EColumn column, bool* held) {
    if (held != nullptr) *held = false;
    if (const u8 state = LoadedStateOf(row); state & kLoadedLive) {
        if (column == kValue) {
            if (state & kLoadedValueNull) return String();
            if (held != nullptr) *held = true;
            // The text of row r lies between start[r - 1] and start[r]: with starts 0, 3, 3, row 1
            // has three units and row 2 an empty text, which still counts as held.
            const u32 from = mLoaded.start[row - 1];
            const i32 units = i32(mLoaded.start[row] - from);
            return units == 0 ? String() : String(mLoaded.units.data() + from, units);
        }
        if (state & kLoadedTextValueNull) return String();
    }
    const smart_ptr<I_Value>& value = column == kValue ? mReadValue : mReadTextValue;
    if (row == 0 || !mTable.IsRecordExists(row)) return String();
    Column(column).ReadRecValue(row, value);
    if (value->get_IsNull()) return String();
    if (held != nullptr) *held = true;
    return WholeText(*value);
}

// Takes a power of two that is at least 16 and at least twice the row count: 20 rows need 40, so
// bits becomes 6, giving 64 slots and a shift of 58.
void SysItem::MakeLoadedRows() {
    const size_t count = mRows.get_Count();
    u32 bits = 4;
    while ((size_t(1) << bits) < 2 * count) ++bits;
    std::vector<LoadedRow> slots(size_t(1) << bits, LoadedRow{0, 0});
    // Must be set before the first SlotOf call below, which uses it to keep just the top bits of
    // the mixed key.
    mLoadedShift = 64 - bits;
    const size_t mask = slots.size() - 1;
    mRows.ForEach([&](RecID parent, const Child& child) {
        const u64 key = RowKey(parent, child.description);
        size_t slot = SlotOf(key);
        while (slots[slot].row != 0 && slots[slot].key != key) slot = (slot + 1) & mask;
        LoadedRow& entry = slots[slot];
        // A second row of the same parent and kind shares the slot and the lower row stays, which
        // matches the scan in FindRow.
        if (entry.row == 0 || child.row < entry.row) entry = {key, child.row};
    });
    mLoadedRows = std::move(slots);
}

// The two parts of the snapshot stand apart: when the texts cannot be read in one run, this
// returns without row states, and FindRow still uses the slots while texts and numbers come from
// the table.
void SysItem::BeginLoad() {
    EndLoad();
    MakeLoadedRows();
    auto* values = dynamic_cast<KVarChar*>(&mValue);
    const smart_ptr<BitSet> live = mTable.SelectAllRecords();
    const u32 last = mTable.get_PhysicalRecordCount();
    if (values == nullptr || !live || last == 0 || !values->ReadUnitsRun(1, last, mLoaded)) return;
    // A row that is not live is read as before, which answers that it holds nothing.
    std::vector<u8> state(size_t(last) + 1, 0);
    const auto mark = [&](const smart_ptr<BitSet>& rows, u8 flag) {
        if (rows)
            rows->ForEach_1_Bit([&](RecID rec) {
                // The states end at last, so a higher row in a set must not be marked.
                if (rec <= last) state[rec] |= flag;
            });
    };
    mark(live, kLoadedLive);
    mark(mLoaded.nulls, kLoadedValueNull);
    mark(mTextValue.FindNulls(nullptr), kLoadedTextValueNull);
    // Put in place once all flags are set, since the row states are what turns the reads to
    // mLoaded.
    mLoadedState = std::move(state);
}

// Swapping with an empty vector gives the memory back, which clear does not promise. The slots
// have their own test because they can exist without row states.
void SysItem::EndLoad() {
    if (!mLoadedRows.empty()) std::vector<LoadedRow>().swap(mLoadedRows);
    if (mLoadedState.empty()) return;
    std::vector<u8>().swap(mLoadedState);
    mLoaded = KVarChar::UnitsRun();
}

bool SysItem::ReadNumber(RecID row, i32& number) {
    if (const u8 state = LoadedStateOf(row); state & kLoadedLive) {
        if (state & kLoadedValueNull) return false;
        const u32 units = mLoaded.start[row] - mLoaded.start[row - 1];
        // A text of 33 units is refused just as an empty one is, before number is written.
        if (units == 0 || units > u32(kNumberRoom)) return false;
        number = u_utol(mLoaded.units.data() + mLoaded.start[row - 1], i32(units));
        return true;
    }
    if (row == 0 || !mTable.IsRecordExists(row)) return false;
    mValue.ReadRecValue(row, mReadValue);
    if (mReadValue->get_IsNull()) return false;
    const i32 units = i32(mReadValue->get_StringLength());
    if (units == 0 || units > kNumberRoom) return false;
    // One unit over the limit leaves room for the terminator.
    UChar text[kNumberRoom + 1];
    mReadValue->get_String(text, units + 1);
    number = u_utol(text, units);
    return true;
}

void SysItem::PutText(RecID parent, SchemaKind kind, EColumn column, const UChar* text, i32 length, bool clearOther) {
    const RecID description = mDescription->get_KindRow(kind);
    if (description == 0) return;
    // Comes before FindRow, so that the lookup runs on the map and not on the slots.
    EndLoad();
    I_FieldEx& target = Column(column);
    const RecID row = FindRow(parent, kind);
    if (row == 0) {
        // A null text still adds the row, with its column left as SetBlank leaves it. clearOther
        // plays no part here, as the other column is not filled.
        mTable.SetBlank(kKeepOldValue);
        mDescriptionPtr.get_ValueForChange(kKeepOldValue)->put_ULong(description);
        if (text != nullptr) target.get_ValueForChange(kKeepOldValue)->put_String(text, text + length);
        mParent.get_ValueForChange(kKeepOldValue)->put_ULong(parent);
        mRows.Add(parent, description, mTable.AddRecord());
        return;
    }
    mTable.put_RecID(row, mTextColumns);
    if (text != nullptr)
        target.get_ValueForChange(kKeepOldValue)->put_String(text, text + length);
    else
        target.put_IsNull(true, kKeepOldValue);
    if (clearOther) {
        I_FieldEx& other = Column(column == kValue ? kTextValue : kValue);
        // Both column changes go out with the one UpdateRecord below, and a column already NULL is
        // not touched.
        if (!other.get_IsNull()) other.put_IsNull(true, kKeepOldValue);
    }
    mTable.UpdateRecord(0);
}

}  // namespace kor
