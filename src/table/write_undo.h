#pragma once

#include <memory>
#include <vector>

#include "kor/table.h"
#include "kor/trigger.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/types.h"

namespace kor {

class BitSet;
class I_Link;
class I_Value;
class Table;

// What one statement has written into a table, kept while the statement runs so that a
// statement that fails part way can take all of it back: the records it added, the records it
// deleted with every value they held, and for each record it changed the values its changed
// fields held before, in the order of the writes. The table notes every write of its own while
// an undo is open; what a trigger's statement writes into the same table is noted too. An undo
// opened inside another one (a trigger's statement) hands what it kept to the outer one when it
// closes without being taken back.
//
// The memory grows with what the statement writes: a note for each run of records added in
// slots one after another, the old value of each changed field of each changed record, and
// each value of each deleted record. The data of a BLOB or a picture is kept whole.
class WriteUndo {
public:
    enum class Run {
        kKept,   // the statement's own run
        kTrial,  // a run that is taken back in any case, with triggers and link actions held back
    };

    explicit WriteUndo(Table& table, Run run = Run::kKept);
    // The undo a statement keeps for a table it writes, whether its own or one its triggers
    // write; see StatementUndo.
    struct ForStatement {
        bool notesSetWrites;
    };
    WriteUndo(Table& table, ForStatement statement);
    ~WriteUndo();
    WriteUndo(const WriteUndo&) = delete;
    WriteUndo& operator=(const WriteUndo&) = delete;

    // The writes kept, the last first: an added record goes again, a changed record gets its
    // old values back, and the indexes follow. The table then has no current record and no
    // field carries a change mark. Nothing is kept afterwards. A table that lost or retyped a
    // field since, or left its database, keeps the writes: the notes name fields by positions
    // that no longer hold them.
    void TakeBack() noexcept;

    // How far the notes went at some moment; the notes before it are never extended after it.
    struct Mark {
        u32 entries = 0;
        u32 values = 0;
        u32 copies = 0;
        u32 pairs = 0;
        u32 floor = 0;  // the floor before the mark
    };
    Mark MarkNow() noexcept;
    // The writes noted since `mark`, taken back as `TakeBack` takes back all of them.
    void TakeBackTo(const Mark& mark) noexcept;
    // Notes after `mark` may extend the notes before it again.
    void Unmark(const Mark& mark) noexcept { mFloor = mark.floor; }

    // Called by the table before it writes the changed fields of `rec` (their old values are
    // in the fields' old-value buffers), after it added `rec`, and when the write of a change
    // it noted failed and was undone by the table itself.
    void NoteChange(RecID rec, const BitSet& changed);
    // A set write that checked every record before it wrote any needs no undo of its own,
    // except where something after it may still fail (a trial run, a statement set off by
    // another one, a statement trigger or a link action to follow): there it notes the stored
    // value of field `position` of `rec` before it replaces it, the fields of one record one
    // after another.
    bool get_NotesSetWrites() const noexcept { return mNotesSetWrites; }
    void NoteStoredValue(RecID rec, u16 position, const I_Value& old);
    void NoteAdded(RecID rec);
    // Called by the table before it deletes `rec`.
    void NoteDeleted(RecID rec);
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
        bool data = false;        // the copy is the data of a BLOB or a picture
        u8 size = 0;              // the bytes kept in `bytes`, 0 with a copy
        u8 bytes[8] = {};
        u32 copy = kNoCopy;  // into the copies

        // Makes the kept value the current value of `field`; `copies` are the undo's.
        void WriteInto(I_FieldEx& field, const std::vector<smart_ptr<I_Value>>& copies) const;
    };

private:
    friend class StatementUndo;
    // kPairs: the pairs of binary links that a deleted record was in, in mPairs; noted before
    // the record's kDeleted, so that they are linked again once it is back.
    enum class Kind : u8 { kAdded, kChanged, kDeleted, kPairs };
    struct Entry {
        RecID rec;
        u32 firstValue;  // into mValues (mPairs); for added records, how many: `rec` and those after
        u32 valueCount;  // 0 for added records
        Kind kind;
    };
    // How the old values of one changed field are kept, found at its first change.
    enum class Keeping : u8 { kUnknown, kBytes, kCopy, kData };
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
    // Keeps the stored data of a BLOB or a picture of `rec` in `old`.
    void KeepData(OldValue& old, I_FieldEx& field, RecID rec);
    // Notes the pairs of binary links that `rec` is in.
    void NotePairs(RecID rec);
    void LinkAgain(const Entry& entry) noexcept;

    struct Pair {
        smart_ptr<I_Link> link;
        RecID left;
        RecID right;
    };

    // Whether the table still takes back what was noted: see `TakeBack`.
    bool TableKeepsLayout() const noexcept;

    Table& mTable;
    u32 mLayout;                   // the table's field layout when the undo opened
    u32 mFloor = 0;                // entries below it belong to a mark: none is extended
    std::vector<SeenField> mSeen;  // the fields of the last change noted, in position order
    WriteUndo* mOuter;             // the undo this one was opened in, borrowed
    bool mWasHeldBack;             // the table's hold before a trial run took it
    bool mTrial;
    bool mNotesSetWrites;
    std::vector<Entry> mEntries;
    std::vector<OldValue> mValues;
    std::vector<smart_ptr<I_Value>> mCopies;
    std::vector<Pair> mPairs;
};

// The writes of one statement and of all it sets off, in every table they reach: each table
// gets an undo of its own on its first write (the statement's table at once), and a failure
// takes them all back, the last opened first. Only the outermost statement keeps them; a
// statement run inside it (a trigger's, a procedure's) adds to the same ones. A table written
// outside any statement, through the API, keeps no undo but what its caller opens.
class StatementUndo {
public:
    StatementUndo(Table& table, ETriggerEvent event);
    // The undo of a call of a stored procedure, which is one statement to its caller: it opens
    // an undo for each table on its first write, as the statements of the body run.
    struct ForCall {};
    explicit StatementUndo(ForCall);
    ~StatementUndo();
    StatementUndo(const StatementUndo&) = delete;
    StatementUndo& operator=(const StatementUndo&) = delete;

    bool get_IsOutermost() const noexcept { return mOutermost; }
    void TakeBack() noexcept;

    // Whether a statement of `event` on `table` sets off a trigger of its table.
    static bool SetsOffTriggers(const Table& table, ETriggerEvent event) noexcept;

    // The undo of the running statement for `table`, opened now if it has none; null outside a
    // statement.
    static WriteUndo* OpenFor(Table& table);

    // Whether a statement runs on this thread.
    static bool get_IsRunning() noexcept;

    // What the running statement has written so far, in every table and every undo open on
    // each: a statement or a call run inside another, whose failure a handler of the body may
    // catch, takes back exactly what it wrote since. Outside a statement it does nothing.
    class Savepoint {
    public:
        Savepoint();
        ~Savepoint();
        Savepoint(const Savepoint&) = delete;
        Savepoint& operator=(const Savepoint&) = delete;
        void TakeBack() noexcept;

    private:
        StatementUndo* mStatement;
        size_t mOpened = 0;  // the undos the statement had opened
        std::vector<std::pair<WriteUndo*, WriteUndo::Mark>> mMarks;
    };

    // While an undo takes back, the writes that do it are noted nowhere.
    class Pause {
    public:
        Pause() noexcept;
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        StatementUndo* mPaused;
    };

private:
    struct Opened {
        smart_ptr<I_Table> table;  // kept alive while its undo is open
        std::unique_ptr<WriteUndo> undo;
    };

    Table* mTable;  // the statement's table; null for a call
    ETriggerEvent mEvent;
    bool mOutermost;
    std::vector<Opened> mOpened;
};

// Runs `write`, a statement of `event` writing into `table`, so that it changes the database all
// or nothing: when it throws, what it wrote into the table, and what its triggers and link
// actions wrote into any table, is taken back and the same failure passes on. Where the
// statement's records would set off triggers or link actions, `write` first runs as a trial
// with those held back and is taken back, so that a refusal of a later record comes before any
// of them has run; `TrialRun::kNever` leaves that out. A table of another kind than the engine's
// stored tables runs `write` as it is.
Table* UndoableTable(I_Table& table) noexcept;

enum class TrialRun { kWhereNeeded, kNever };

template <class Write>
auto WriteAllOrNothing(I_Table& table, ETriggerEvent event, Write&& write, TrialRun trialRun = TrialRun::kWhereNeeded) {
    Table* own = UndoableTable(table);
    if (own == nullptr) return write();
    StatementUndo statement(*own, event);
    if (trialRun == TrialRun::kWhereNeeded && WriteUndo::NeedsTrialRun(*own, event)) {
        WriteUndo trial(*own, WriteUndo::Run::kTrial);
        try {
            write();
        } catch (...) {
            trial.TakeBack();
            throw;
        }
        trial.TakeBack();
    }
    if (statement.get_IsOutermost()) {
        try {
            return write();
        } catch (...) {
            statement.TakeBack();
            throw;
        }
    }
    // Inside a call or a trigger, a handler may catch the failure: what the statement's
    // triggers wrote elsewhere goes back too.
    StatementUndo::Savepoint savepoint;
    WriteUndo undo(*own);
    try {
        return write();
    } catch (...) {
        undo.TakeBack();
        savepoint.TakeBack();
        throw;
    }
}

// Runs `call`, a call of a stored procedure, so that it changes the tables all or nothing: when
// it throws, every row that its statements (and their triggers) wrote goes back, and the same
// failure passes on. What it changed in the schema stays.
template <class Call>
auto CallAllOrNothing(Call&& call) {
    if (StatementUndo::get_IsRunning()) {
        StatementUndo::Savepoint savepoint;
        try {
            return call();
        } catch (...) {
            savepoint.TakeBack();
            throw;
        }
    }
    StatementUndo statement{StatementUndo::ForCall{}};
    try {
        return call();
    } catch (...) {
        statement.TakeBack();
        throw;
    }
}

}  // namespace kor
