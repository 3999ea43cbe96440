#include "table/write_undo.h"

#include <algorithm>
#include <cstring>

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
        const u32 copyShift = u32(mOuter->mCopies.size());
        for (Entry entry : mEntries) {
            if (entry.valueCount != 0) entry.firstValue += shift;
            mOuter->mEntries.push_back(entry);
        }
        for (OldValue value : mValues) {
            if (value.copy != OldValue::kNoCopy) value.copy += copyShift;
            mOuter->mValues.push_back(value);
        }
        for (smart_ptr<I_Value>& copy : mCopies) mOuter->mCopies.push_back(std::move(copy));
    } catch (...) {
        // Out of memory: the outer statement keeps what it could note; its own outcome stands.
    }
}

u8 WriteUndo::FixedSize(const I_Value& value) noexcept {
    const VALUE_CATEGORY category = value.get_Category();
    const u32 size = value.get_ByteLength();
    if (category == kCategoryString || category == kCategoryBinary || category == kCategoryLargeObject) return 0;
    return size <= sizeof(OldValue::bytes) && size == value.get_Allocated() ? u8(size) : 0;
}

void WriteUndo::Keep(OldValue& old, const I_Value& value, u8 size) {
    if (size != 0 && value.get_ByteLength() == size) {
        old.isNull = value.get_IsNull();
        old.size = size;
        std::memcpy(old.bytes, value.begin(), size);
        return;
    }
    old.copy = u32(mCopies.size());
    mCopies.push_back(value.Clone(true));
}

void WriteUndo::OldValue::WriteInto(I_Value& target, const std::vector<smart_ptr<I_Value>>& copies) const {
    if (copy != kNoCopy) {
        target.Assign(*copies[copy]);
        return;
    }
    target.put_IsNull(isNull);
    if (isNull || target.get_ByteLength() != size) return;
    std::memcpy(target.begin(), bytes, size);
}

void WriteUndo::NoteAdded(RecID rec) {
    // Records added one after another mostly take the slots one after another: one run.
    if (!mEntries.empty()) {
        Entry& last = mEntries.back();
        if (last.valueCount == 0 && rec == last.rec + last.firstValue) {
            ++last.firstValue;
            return;
        }
    }
    mEntries.push_back(Entry{rec, 1, 0});
}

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
            // The data of a BLOB or a picture lies in segment chains, apart from any value: it
            // is not kept, and keeps what the statement wrote.
            if (seen.field && !seen.calculated) {
                const VALUE_TYPE type = seen.field->get_Type();
                if (type == kTypeBLOB || type == kTypePicture || type == 26 || type == 27) seen.field = nullptr;
            }
        }
        if (!seen.field) return;
        OldValue old{u16(p)};
        if (seen.calculated) {
            old.calculated = true;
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
    if (u32(mValues.size()) != first) mEntries.push_back(Entry{rec, first, u32(mValues.size()) - first});
}

void WriteUndo::NoteStoredValue(RecID rec, u16 position, const I_Value& old) {
    if (mEntries.empty() || mEntries.back().rec != rec || mEntries.back().valueCount == 0)
        mEntries.push_back(Entry{rec, u32(mValues.size()), 0});
    OldValue kept{position};
    Keep(kept, old, FixedSize(old));
    mValues.push_back(kept);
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
        const u32 added = entry->valueCount == 0 ? entry->firstValue : 0;
        for (u32 step = std::max(added, 1u); step != 0; --step) {
            try {
                if (added != 0)
                    mTable.TakeBackAdd(entry->rec + step - 1);
                else
                    mTable.TakeBackChange(entry->rec, &mValues[entry->firstValue], entry->valueCount, mCopies);
            } catch (...) {
                // A record that cannot be taken back stays as the statement left it; the
                // statement's own failure is the one reported.
            }
        }
    }
    mEntries.clear();
    mValues.clear();
    mCopies.clear();
    try {
        mTable.EndTakeBack();
    } catch (...) {
        // As above.
    }
    mTable.mUndo = this;
}

}  // namespace kor
