#pragma once

#include <vector>

#include "kor/table.h"
#include "kor/trigger.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/types.h"

namespace kor {

class BitSet;
class I_Value;
class Table;

// What one statement has written into a table, kept while the statement runs so that a
// statement that fails part way can take all of it back: the records it added, and for each
// record it changed the values its changed fields held before, in the order of the writes.
// The table notes every write of its own while an undo is open; what a trigger's statement
// writes into the same table is noted too. An undo opened inside another one (a trigger's
// statement) hands what it kept to the outer one when it closes without being taken back.
//
// The memory grows with what the statement writes: a note for each run of records added in
// slots one after another, and the old value of each changed field of each changed record.
class WriteUndo {
public:
    enum class Run {
        kKept,   // the statement's own run
        kTrial,  // a run that is taken back in any case, with triggers and link actions held back
    };

    explicit WriteUndo(Table& table, Run run = Run::kKept);
    ~WriteUndo();
    WriteUndo(const WriteUndo&) = delete;
    WriteUndo& operator=(const WriteUndo&) = delete;

    // The writes kept, the last first: an added record goes again, a changed record gets its
    // old values back, and the indexes follow. The table then has no current record and no
    // field carries a change mark. Nothing is kept afterwards.
    void TakeBack() noexcept;

    // Called by the table before it writes the changed fields of `rec` (their old values are
    // in the fields' old-value buffers), after it added `rec`, and when the write of a change
    // it noted failed and was undone by the table itself.
    void NoteChange(RecID rec, const BitSet& changed);
    // A set write that checked every record before it wrote any needs no undo of its own,
    // except in a trial run: there it notes the stored value of field `position` of `rec`
    // before it replaces it, the fields of one record one after another.
    bool get_NotesSetWrites() const noexcept { return mTrial; }
    void NoteStoredValue(RecID rec, u16 position, const I_Value& old);
    void NoteAdded(RecID rec);
    void DropLastChange() noexcept;

    // Whether a statement of `event` on the table sets off triggers or link actions.
    static bool NeedsTrialRun(const Table& table, ETriggerEvent event);

    // A field's value before the statement changed it. A fixed-size value (a number, a flag, a
    // date or a time) is kept as its bytes, so that noting a change allocates nothing; any other
    // value as a copy, kept apart so that the notes move as plain bytes when they grow.
    struct OldValue {
        static constexpr u32 kNoCopy = 0xFFFFFFFF;

        u16 position;             // the user field's position
        bool calculated = false;  // computed again from the others: nothing is kept
        bool isNull = false;      // with bytes
        u8 size = 0;              // the bytes kept in `bytes`, 0 with a copy
        u8 bytes[8] = {};
        u32 copy = kNoCopy;  // into the copies

        // Writes the kept value into `value`, of the field's own kind; `copies` are the undo's.
        void WriteInto(I_Value& value, const std::vector<smart_ptr<I_Value>>& copies) const;
    };

private:
    struct Entry {
        RecID rec;
        u32 firstValue;  // into mValues; for added records, how many: `rec` and those after it
        u32 valueCount;  // 0: records added
    };
    // How the old values of one changed field are kept, found at its first change.
    enum class Keeping : u8 { kUnknown, kBytes, kCopy };
    struct SeenField {
        u16 position = 0;
        bool calculated = false;
        Keeping kind = Keeping::kUnknown;
        u8 size = 0;
        smart_ptr<I_FieldEx> field;
    };
    // The bytes of a fixed-size value, or 0 for a value of any other kind.
    static u8 FixedSize(const I_Value& value) noexcept;
    // Keeps `value` in `old`, as its bytes when it has `size` of them, else as a copy.
    void Keep(OldValue& old, const I_Value& value, u8 size);

    Table& mTable;
    std::vector<SeenField> mSeen;  // the fields of the last change noted, in position order
    WriteUndo* mOuter;             // the undo this one was opened in, borrowed
    bool mWasHeldBack;             // the table's hold before a trial run took it
    bool mTrial;
    std::vector<Entry> mEntries;
    std::vector<OldValue> mValues;
    std::vector<smart_ptr<I_Value>> mCopies;
};

// Runs `write`, a statement of `event` writing into `table`, so that it changes the table all
// or nothing: when it throws, what it wrote into the table is taken back and the same failure
// passes on. Where the statement's records would set off triggers or link actions, whose
// writes elsewhere no undo follows, `write` runs first as a trial with those held back and is
// taken back, so that a refusal of a later record comes before any of them has run. A table of
// another kind than the engine's stored tables runs `write` as it is.
Table* UndoableTable(I_Table& table) noexcept;

template <class Write>
auto WriteAllOrNothing(I_Table& table, ETriggerEvent event, Write&& write) {
    Table* own = UndoableTable(table);
    if (own == nullptr) return write();
    if (WriteUndo::NeedsTrialRun(*own, event)) {
        WriteUndo trial(*own, WriteUndo::Run::kTrial);
        try {
            write();
        } catch (...) {
            trial.TakeBack();
            throw;
        }
        trial.TakeBack();
    }
    WriteUndo undo(*own);
    try {
        return write();
    } catch (...) {
        undo.TakeBack();
        throw;
    }
}

}  // namespace kor
