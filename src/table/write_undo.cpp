/*
 * Notes what writes to a table replace, so that they can be taken back record by record. The
 * outermost StatementUndo of a thread opens one WriteUndo per table through OpenFor; a WriteUndo
 * makes itself the table's mUndo, collects entries in the order of the writes, and on closing
 * hands them to the undo around it. Entries point by index into lists of values, copies and pairs,
 * and TakeBackTo walks them backwards to a mark. Undos of one table must close in reverse order of
 * opening, since each puts the former mUndo back. Closing takes nothing back: that needs a call of
 * TakeBack.
 */
#include "table/write_undo.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "fields/checked_field_value.h"
#include "kor/link.h"
#include "kor/storages.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"
#include "kshared/values/value_binary.h"
#include "table/table.h"

namespace kor {

// Null for a table of another class, so the caller has to test the answer.
Table* UndoableTable(I_Table& table) noexcept { return dynamic_cast<Table*>(&table); }

bool WriteUndo::NeedsTrialRun(const Table& table, ETriggerEvent event) { return table.NeedsTrialRun(event); }

namespace {

// The outermost statement running on this thread, and how many run on all threads: a write
// outside any statement asks the count alone, which costs less than the thread's slot.
thread_local StatementUndo* tRunning = nullptr;
// Relaxed order is enough: a thread sees its own increment in any case, and the counts of other
// threads only send it on to look at its own tRunning.
std::atomic<u32> gRunningCount{0};

bool IsDataKind(VALUE_TYPE type) noexcept { return type == kTypeBLOB || type == kTypePicture; }

}  // namespace

// A statement inside another registers nothing and opens nothing here; the tables it writes are
// opened in the outermost one, whose undo covers both.
StatementUndo::StatementUndo(Table& table, ETriggerEvent event)
    : mTable(&table), mEvent(event), mOutermost(tRunning == nullptr) {
    if (!mOutermost) return;
    tRunning = this;
    gRunningCount.fetch_add(1, std::memory_order_relaxed);
    // The destructor does not run when a constructor throws, so the count and the thread's slot
    // are put back by hand.
    try {
        OpenFor(table);
    } catch (...) {
        gRunningCount.fetch_sub(1, std::memory_order_relaxed);
        tRunning = nullptr;
        throw;
    }
}

// Without a table of its own, no table equals mTable in OpenFor: every undo opened for the call
// notes set writes, and mEvent is not looked at there.
StatementUndo::StatementUndo(ForCall) : mTable(nullptr), mEvent(kTriggerOnInsert), mOutermost(tRunning == nullptr) {
    if (!mOutermost) return;
    tRunning = this;
    gRunningCount.fetch_add(1, std::memory_order_relaxed);
}

StatementUndo::~StatementUndo() {
    if (!mOutermost) return;
    // The last opened closes first, as the undos of statements run inside one another do.
    while (!mOpened.empty()) mOpened.pop_back();
    gRunningCount.fetch_sub(1, std::memory_order_relaxed);
    tRunning = nullptr;
}

bool StatementUndo::SetsOffTriggers(const Table& table, ETriggerEvent event) noexcept {
    return table.HasTriggers(event, true) || table.HasTriggers(event, false);
}

// Null when this thread runs no statement or has paused it. Otherwise the table's one undo in the
// statement, made at the first request; the pointer outlasts growth of mOpened, which holds the
// undos by unique_ptr.
WriteUndo* StatementUndo::OpenFor(Table& table) {
    if (gRunningCount.load(std::memory_order_relaxed) == 0) return nullptr;
    StatementUndo* running = tRunning;
    if (running == nullptr) return nullptr;
    for (const Opened& opened : running->mOpened)
        if (&opened.undo->mTable == &table) return opened.undo.get();
    // The statement's own set writes check every record first; what may still fail after them
    // is a statement trigger, or a link action, of its table.
    bool notesSetWrites = true;
    if (&table == running->mTable)
        notesSetWrites = table.HasTriggers(running->mEvent, false) || table.mLinks.get_Count() != 0;
    Opened opened{smart_ptr<I_Table>(&table), nullptr};
    // Room is made first, so that push_back need not allocate once the new undo has hooked itself
    // into the table.
    running->mOpened.reserve(running->mOpened.size() + 1);
    opened.undo = std::make_unique<WriteUndo>(table, WriteUndo::ForStatement{notesSetWrites});
    running->mOpened.push_back(std::move(opened));
    return running->mOpened.back().undo.get();
}

// The undos stay open and empty afterwards, so later writes of the statement are noted again.
void StatementUndo::TakeBack() noexcept {
    for (auto opened = mOpened.rbegin(); opened != mOpened.rend(); ++opened) opened->undo->TakeBack();
}

// False during a Pause too: the count still includes the paused statement, but the thread's slot
// is null.
bool StatementUndo::get_IsRunning() noexcept {
    return gRunningCount.load(std::memory_order_relaxed) != 0 && tRunning != nullptr;
}

// Marks the whole chain of each opened table, from its innermost undo out to the statement's. An
// inner undo that opens and closes later hands its entries outwards, where they land behind the
// mark and are still found.
StatementUndo::Savepoint::Savepoint() : mStatement(tRunning) {
    if (mStatement == nullptr) return;
    mOpened = mStatement->mOpened.size();
    for (const Opened& opened : mStatement->mOpened)
        for (WriteUndo* undo = opened.undo->mTable.mUndo; undo != nullptr; undo = undo->mOuter)
            mMarks.emplace_back(undo, undo->MarkNow());
}

StatementUndo::Savepoint::~Savepoint() {
    for (auto& [undo, mark] : mMarks) undo->Unmark(mark);
}

void StatementUndo::Savepoint::TakeBack() noexcept {
    if (mStatement == nullptr) return;
    // The undos opened since, the last first, then what the others noted since.
    auto& opened = mStatement->mOpened;
    for (size_t i = opened.size(); i > mOpened; --i) opened[i - 1].undo->TakeBack();
    for (auto& [undo, mark] : mMarks) undo->TakeBackTo(mark);
}

// With the slot null, OpenFor opens nothing, and a StatementUndo made meanwhile counts as an
// outermost one. Pauses nest, each restoring what it found.
StatementUndo::Pause::Pause() noexcept : mPaused(tRunning) { tRunning = nullptr; }

StatementUndo::Pause::~Pause() { tRunning = mPaused; }

WriteUndo::WriteUndo(Table& table, Run run)
    : mTable(table),
      mLayout(table.mFieldLayout),
      mOuter(table.mUndo != nullptr || run == Run::kTrial ? table.mUndo : StatementUndo::OpenFor(table)),
      mWasHeldBack(table.mHoldBack),
      mTrial(run == Run::kTrial),
      mNotesSetWrites(mTrial || mOuter != nullptr) {
    table.mUndo = this;
    if (run == Run::kTrial) table.mHoldBack = true;
}

WriteUndo::WriteUndo(Table& table, ForStatement statement)
    : mTable(table),
      mLayout(table.mFieldLayout),
      mOuter(nullptr),
      mWasHeldBack(table.mHoldBack),
      mTrial(false),
      mNotesSetWrites(statement.notesSetWrites) {
    table.mUndo = this;
}

// After a TakeBack the entries are empty and nothing is handed on. Without an outer undo the notes
// are simply dropped and the writes stand.
WriteUndo::~WriteUndo() {
    mTable.mUndo = mOuter;
    mTable.mHoldBack = mWasHeldBack;
    if (mOuter == nullptr || mEntries.empty()) return;
    try {
        const u32 shift = u32(mOuter->mValues.size());
        const u32 copyShift = u32(mOuter->mCopies.size());
        const u32 pairShift = u32(mOuter->mPairs.size());
        for (Entry entry : mEntries) {
            // firstValue is an index into mPairs for kPairs and into mValues for changes and
            // deletions, so it moves by what the outer lists already hold: with 5 outer values, 2
            // becomes 7. For kAdded it is the length of the run and must stay.
            if (entry.kind == Kind::kPairs)
                entry.firstValue += pairShift;
            else if (entry.kind != Kind::kAdded)
                entry.firstValue += shift;
            mOuter->mEntries.push_back(entry);
        }
        for (Pair& pair : mPairs) mOuter->mPairs.push_back(std::move(pair));
        for (OldValue value : mValues) {
            if (value.copy != OldValue::kNoCopy) value.copy += copyShift;
            mOuter->mValues.push_back(value);
        }
        for (smart_ptr<I_Value>& copy : mCopies) mOuter->mCopies.push_back(std::move(copy));
    } catch (...) {
        // Out of memory: the outer statement keeps what it could note; its own outcome stands.
    }
}

// The size of a value that fits into OldValue::bytes, or 0 for one that has to be cloned: strings,
// binaries, large objects, and values too long or whose length differs from what they have
// allocated.
u8 WriteUndo::FixedSize(const I_Value& value) noexcept {
    const VALUE_CATEGORY category = value.get_Category();
    const u32 size = value.get_ByteLength();
    if (category == kCategoryString || category == kCategoryBinary || category == kCategoryLargeObject) return 0;
    return size <= sizeof(OldValue::bytes) && size == value.get_Allocated() ? u8(size) : 0;
}

void WriteUndo::Keep(OldValue& old, const I_Value& value, u8 size) {
    // The length is compared again because the size may have been found on an earlier record; a
    // value that differs is cloned.
    if (size != 0 && value.get_ByteLength() == size) {
        old.isNull = value.get_IsNull();
        old.size = size;
        std::memcpy(old.bytes, value.begin(), size);
        return;
    }
    old.copy = u32(mCopies.size());
    mCopies.push_back(value.Clone(true));
}

void WriteUndo::KeepData(OldValue& old, I_FieldEx& field, RecID rec) {
    // The record names its data by a chain that a write frees: the bytes themselves are kept.
    smart_ptr<I_Value> data(new Value_Raw(field.get_Type(), 0, true));
    field.ReadRecValue(rec, data);
    old.data = true;
    old.copy = u32(mCopies.size());
    mCopies.push_back(std::move(data));
}

void WriteUndo::OldValue::WriteInto(I_FieldEx& field, const std::vector<smart_ptr<I_Value>>& copies) const {
    if (data) {
        field.put_Value(copies[copy]);
        return;
    }
    const smart_ptr<I_Value> value = ValueForCopy(field, kKeepOldValue);
    I_Value& target = *value;
    if (copy != kNoCopy) {
        target.Assign(*copies[copy]);
        return;
    }
    target.put_IsNull(isNull);
    // Bytes are copied only into a target of exactly the noted length, so the copy cannot run past
    // its end.
    if (isNull || target.get_ByteLength() != size) return;
    std::memcpy(target.begin(), bytes, size);
}

// A run is one entry whose firstValue counts its records: 10, 11 and 12 give rec 10 with count 3,
// and 14 starts a new one. Entries below mFloor belong to a mark and are not extended, or a record
// added after the mark would escape TakeBackTo.
void WriteUndo::NoteAdded(RecID rec) {
    // Records added one after another mostly take the slots one after another: one run.
    if (mEntries.size() > mFloor) {
        Entry& last = mEntries.back();
        if (last.kind == Kind::kAdded && rec == last.rec + last.firstValue) {
            ++last.firstValue;
            return;
        }
    }
    mEntries.push_back(Entry{rec, 1, 0, Kind::kAdded});
}

void WriteUndo::NotePairs(RecID rec) {
    const u32 first = u32(mPairs.size());
    for (u32 i = 1, count = mTable.mLinks.get_Count(); i <= count; ++i) {
        const smart_ptr<I_Link>& link = mTable.mLinks.get_Item(i);
        if (!link || link->get_LinkType() != kLinkBinary) continue;
        const smart_ptr<I_Link2> sides = query_interface<I_Link2>(link.get());
        if (!sides) continue;
        // A link of the table with itself holds the record on either side.
        if (link->get_Table(kLeftSide).get() == &mTable)
            if (const smart_ptr<ArraySet> rights = sides->FindLinkedFromLeft(rec))
                for (const RecID right : *rights) mPairs.push_back(Pair{link, rec, right});
        if (link->get_Table(kRightSide).get() == &mTable)
            if (const smart_ptr<ArraySet> lefts = sides->FindLinkedFromRight(rec))
                for (const RecID left : *lefts) mPairs.push_back(Pair{link, left, rec});
    }
    if (u32(mPairs.size()) != first) mEntries.push_back(Entry{rec, first, u32(mPairs.size()) - first, Kind::kPairs});
}

void WriteUndo::LinkAgain(const Entry& entry) noexcept {
    for (u32 i = entry.firstValue, end = entry.firstValue + entry.valueCount; i != end; ++i) {
        const Pair& pair = mPairs[i];
        try {
            // A partner that is not back (yet) has no pair to take; the pair comes back with
            // whichever of the two returns last.
            const RecIDPair records{pair.left, pair.right};
            // The test also covers a pair noted twice, as for a record linked with itself, which
            // NotePairs finds from both sides.
            if (!pair.link->IsLinked(records)) pair.link->LinkRecords(records);
        } catch (...) {
            // As for any record that cannot be taken back: the statement's own failure is the
            // one reported.
        }
    }
}

// Must run while the record and its links still exist, as both are read here. The pairs go in
// before the deletion, so that the backward walk restores the record first and links it
// afterwards.
void WriteUndo::NoteDeleted(RecID rec) {
    if (mTable.mLinks.get_Count() != 0) NotePairs(rec);
    const u32 first = u32(mValues.size());
    for (u16 p = 1, count = mTable.get_FieldCount(); p <= count; ++p) {
        const smart_ptr<I_FieldEx> field = mTable.get_FieldEx(p);
        if (!field || field->get_IsMethod()) continue;
        OldValue old{p};
        if (IsDataKind(field->get_Type())) {
            KeepData(old, *field, rec);
        } else {
            field->ReadOldValue(rec);
            Keep(old, *field->get_OldValueFor(rec), FixedSize(*field->get_OldValueFor(rec)));
        }
        mValues.push_back(old);
    }
    mEntries.push_back(Entry{rec, first, u32(mValues.size()) - first, Kind::kDeleted});
}

// mSeen is matched by the order of the changed fields: fields 2 and 5 use slots 0 and 1, and a
// slot is looked up again only when its position differs. Unlike NoteDeleted, this takes the old
// values as they stand, without calling ReadOldValue.
void WriteUndo::NoteChange(RecID rec, const BitSet& changed) {
    const u32 first = u32(mValues.size());
    size_t i = 0;
    changed.ForEach_1_Bit([&](u32 p) {
        // A walk changes the same fields in each record: what was found of them is kept.
        if (i == mSeen.size()) mSeen.emplace_back();
        SeenField& seen = mSeen[i++];
        if (seen.position != p) {
            seen.position = u16(p);
            seen.field = mTable.get_FieldEx(u16(p));
            seen.calculated = seen.field && seen.field->get_IsMethod();
            seen.kind = Keeping::kUnknown;
            if (seen.field && !seen.calculated && IsDataKind(seen.field->get_Type())) seen.kind = Keeping::kData;
        }
        if (!seen.field) return;
        OldValue old{u16(p)};
        if (seen.calculated) {
            // A calculated field is noted by position alone; no value is kept for it.
            old.calculated = true;
            mValues.push_back(old);
            return;
        }
        if (seen.kind == Keeping::kData) {
            KeepData(old, *seen.field, rec);
            mValues.push_back(old);
            return;
        }
        const smart_ptr<I_Value>& value = seen.field->get_OldValueFor(rec);
        if (seen.kind == Keeping::kUnknown) {
            seen.kind = Keeping::kCopy;
            seen.size = FixedSize(*value);
            if (seen.size != 0) seen.kind = Keeping::kBytes;
        }
        Keep(old, *value, seen.kind == Keeping::kBytes ? seen.size : 0);
        mValues.push_back(old);
    });
    if (u32(mValues.size()) != first)
        mEntries.push_back(Entry{rec, first, u32(mValues.size()) - first, Kind::kChanged});
}

// Joins values of one record into one entry: positions 3 and 7 stored in turn give a valueCount of
// 2. Only the last entry can grow, because its values are the tail of mValues and must stay
// contiguous.
void WriteUndo::NoteStoredValue(RecID rec, u16 position, const I_Value& old) {
    if (mEntries.size() <= mFloor || mEntries.back().rec != rec || mEntries.back().kind != Kind::kChanged)
        mEntries.push_back(Entry{rec, u32(mValues.size()), 0, Kind::kChanged});
    OldValue kept{position};
    Keep(kept, old, FixedSize(old));
    mValues.push_back(kept);
    ++mEntries.back().valueCount;
}

// Does nothing if the last entry is of another kind or lies below a mark. Clones made for the
// dropped values remain in mCopies, unreferenced, so the other indexes hold.
void WriteUndo::DropLastChange() noexcept {
    if (mEntries.size() <= mFloor || mEntries.back().kind != Kind::kChanged) return;
    mValues.resize(mEntries.back().firstValue);
    mEntries.pop_back();
}

// The mark carries the former floor along with the list sizes, so that marks can nest. With 4
// entries the floor becomes 4, and the next write starts a fifth entry even if it would continue a
// run.
WriteUndo::Mark WriteUndo::MarkNow() noexcept {
    const Mark mark{u32(mEntries.size()), u32(mValues.size()), u32(mCopies.size()), u32(mPairs.size()), mFloor};
    mFloor = mark.entries;
    return mark;
}

// Old values are kept by field position, which means nothing once the table has another layout;
// then the notes are discarded without being applied.
bool WriteUndo::TableKeepsLayout() const noexcept { return mTable.mStorage && mTable.mFieldLayout == mLayout; }

void WriteUndo::TakeBack() noexcept {
    TakeBackTo(Mark{});
    // A floor left above the emptied list would keep new entries from being joined.
    mFloor = 0;
}

void WriteUndo::TakeBackTo(const Mark& mark) noexcept {
    // Also keeps the resizes below from growing lists that a wider TakeBack has already emptied.
    if (mark.entries != 0 && mEntries.size() <= mark.entries) return;
    // The writes that take back are no writes of the statement's.
    StatementUndo::Pause pause;
    WriteUndo* const open = mTable.mUndo;
    // The Pause stops new undos from being opened; this stops the table's open one from noting the
    // restoring writes into the lists being walked.
    mTable.mUndo = nullptr;
    const bool keeps = TableKeepsLayout();
    for (size_t i = mEntries.size(); keeps && i > mark.entries; --i) {
        const Entry& entry = mEntries[i - 1];
        const u32 added = entry.kind == Kind::kAdded ? entry.firstValue : 0;
        // A run is undone from its last record: rec 10 with count 3 gives 12, 11, 10. Other kinds
        // take one step. The try sits inside the loop, so one failing record does not stop the
        // rest.
        for (u32 step = std::max(added, 1u); step != 0; --step) {
            try {
                if (added != 0)
                    mTable.TakeBackAdd(entry.rec + step - 1);
                else if (entry.kind == Kind::kPairs)
                    LinkAgain(entry);
                else if (entry.kind == Kind::kDeleted)
                    mTable.TakeBackDelete(entry.rec, &mValues[entry.firstValue], entry.valueCount, mCopies);
                else
                    mTable.TakeBackChange(entry.rec, &mValues[entry.firstValue], entry.valueCount, mCopies);
            } catch (...) {
                // A record that cannot be taken back stays as the statement left it; the
                // statement's own failure is the one reported.
            }
        }
    }
    mEntries.resize(mark.entries);
    mValues.resize(mark.values);
    mCopies.resize(mark.copies);
    mPairs.resize(mark.pairs);
    mSeen.clear();
    try {
        if (keeps) mTable.EndTakeBack();
    } catch (...) {
        // As above.
    }
    mTable.mUndo = open;
}

}  // namespace kor
