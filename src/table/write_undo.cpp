#include "table/write_undo.h"

#include "kor/storages.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"
#include "table/table.h"

namespace kor {

Table* UndoableTable(I_Table& table) noexcept { return dynamic_cast<Table*>(&table); }

bool WriteUndo::NeedsTrialRun(const Table& table, ETriggerEvent event) { return table.NeedsTrialRun(event); }

WriteUndo::WriteUndo(Table& table, Run run)
    : mTable(table), mOuter(table.mUndo), mWasHeldBack(table.mHoldBack), mTrial(run == Run::kTrial) {
    table.mUndo = this;
    if (run == Run::kTrial) table.mHoldBack = true;
}

WriteUndo::~WriteUndo() {
    mTable.mUndo = mOuter;
    mTable.mHoldBack = mWasHeldBack;
    if (mOuter == nullptr || mEntries.empty()) return;
    try {
        const u32 shift = u32(mOuter->mValues.size());
        for (Entry entry : mEntries) {
            entry.firstValue += shift;
            mOuter->mEntries.push_back(entry);
        }
        for (OldValue& value : mValues) mOuter->mValues.push_back(std::move(value));
    } catch (...) {
        // Out of memory: the outer statement keeps what it could note; its own outcome stands.
    }
}

void WriteUndo::NoteAdded(RecID rec) { mEntries.push_back(Entry{rec, 0, 0}); }

void WriteUndo::NoteChange(RecID rec, const BitSet& changed) {
    const u32 first = u32(mValues.size());
    changed.ForEach_1_Bit([&](u32 p) {
        const smart_ptr<I_FieldEx> field = mTable.get_FieldEx(u16(p));
        if (!field) return;
        smart_ptr<I_Value> old;
        if (!field->get_IsMethod()) old = field->get_OldValueFor(rec)->Clone(true);
        mValues.push_back(OldValue{u16(p), std::move(old)});
    });
    if (u32(mValues.size()) != first) mEntries.push_back(Entry{rec, first, u32(mValues.size()) - first});
}

void WriteUndo::NoteStoredValue(RecID rec, u16 position, const I_Value& old) {
    if (mEntries.empty() || mEntries.back().rec != rec || mEntries.back().valueCount == 0)
        mEntries.push_back(Entry{rec, u32(mValues.size()), 0});
    mValues.push_back(OldValue{position, old.Clone(true)});
    ++mEntries.back().valueCount;
}

void WriteUndo::DropLastChange() noexcept {
    if (mEntries.empty() || mEntries.back().valueCount == 0) return;
    mValues.resize(mEntries.back().firstValue);
    mEntries.pop_back();
}

void WriteUndo::TakeBack() noexcept {
    // The writes that take back are no writes of the statement's.
    mTable.mUndo = nullptr;
    for (auto entry = mEntries.rbegin(); entry != mEntries.rend(); ++entry) {
        try {
            if (entry->valueCount == 0)
                mTable.TakeBackAdd(entry->rec);
            else
                mTable.TakeBackChange(entry->rec, &mValues[entry->firstValue], entry->valueCount);
        } catch (...) {
            // A record that cannot be written back stays as the statement left it; the
            // statement's own failure is the one reported.
        }
    }
    mEntries.clear();
    mValues.clear();
    try {
        mTable.EndTakeBack();
    } catch (...) {
        // As above.
    }
    mTable.mUndo = this;
}

}  // namespace kor
