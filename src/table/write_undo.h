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
// The memory grows with what the statement writes: a RecID for an added record, and a copy of
// the old value of each changed field of a changed one.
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

    struct OldValue {
        u16 position;              // the user field's position
        smart_ptr<I_Value> value;  // null: a calculated field, computed again from the others
    };

private:
    struct Entry {
        RecID rec;
        u32 firstValue;  // into mValues
        u32 valueCount;  // 0: the record was added
    };
    Table& mTable;
    WriteUndo* mOuter;  // the undo this one was opened in, borrowed
    bool mWasHeldBack;  // the table's hold before a trial run took it
    bool mTrial;
    std::vector<Entry> mEntries;
    std::vector<OldValue> mValues;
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
