/*
 * Gives index iterators their default answers by asking `get_Index`, a search that walks on from
 * the current position, and two iterators that need no index: one over a file of u32 entries, one
 * over a set of records. In both, each record is a key of its own, so a step to the next or
 * previous RecID reports the key as ended, and the calls for pages and appending do nothing.
 * Having no index to ask, they make their own value and count.
 */
#include "index/iterators/index_iterator.h"

#include "index/index.h"
#include "kshared/sets/set.h"
#include "kshared/values/value_factory.h"
#include "storage/logical_file.h"

namespace kor {

smart_ptr<I_Value> IndexIterator_Imp::CreateValue() const {
    smart_ptr<I_Index> index = get_Index();
    // A clone, so that `GetValue` fills the caller's own value and not the one the index holds.
    return index ? index->get_KeyValue()->Clone(true) : nullptr;
}

u32 IndexIterator_Imp::get_Count() const {
    smart_ptr<I_Index> index = get_Index();
    return index ? index->get_KeyCount() : 0;
}

bool IndexIterator_Imp::get_IsUnique() const {
    smart_ptr<I_Index> index = get_Index();
    return index ? index->get_IsUnique() : false;
}

// Starts at the current key and never goes back, so position first: with no position the loop is
// skipped and `ended` is true. With keys 10, 20 and 30, standing on 10, the value 20 is found
// after one `NextKey`, 15 stops at 20 with `ended` false, and 40 runs out with `ended` true. When
// the value is found, `ended` is left as it was.
RecID IndexIterator_Imp::SeekValue(const I_Value& value, bool* ended) {
    smart_ptr<I_Value> current = CreateValue();
    if (!current) return 0;
    RecID r = get_RecID();
    while (r != 0) {
        GetValue(*current);
        const int c = value.Compare(*current, kCompareCollated);
        if (c == 0) return r;
        if (c < 0) {
            if (ended != nullptr) *ended = false;
            return 0;
        }
        r = NextKey();
    }
    if (ended != nullptr) *ended = true;
    return 0;
}

namespace {

// The u32 entries of a file, entry R at byte 4 x (R - 1), each record its own key.
class IndexIterator_Ulong final : public IndexIterator_Imp {
public:
    explicit IndexIterator_Ulong(I_LogicalFile* file) : mFile(file) {}

    // Copies the fields directly, since `CopyPosition` of this class answers false.
    smart_ptr<I_IndexIterator> Clone() const override {
        auto* copy = new IndexIterator_Ulong(mFile.get());
        copy->mRecID = mRecID;
        copy->mValue = mValue;
        return copy;
    }
    // The inherited version would answer null, as there is no index, and `SeekValue` needs a value
    // to compare with.
    smart_ptr<I_Value> CreateValue() const override { return internal::CreateValue(kTypeULong); }
    u32 get_Count() const override { return 0; }
    bool get_IsUnique() const override { return true; }
    void GetValue(I_Value& value) const override { value.put_ULong(mValue); }
    u32 get_RecIDCount() const override { return 1; }
    RecID get_RecID() const override { return mRecID; }
    RecID First() override {
        // Record 0 stands before the first, so one step forward tries record 1.
        mRecID = 0;
        return Step(true);
    }
    RecID NextRecID(bool* keyEnded) override {
        if (keyEnded != nullptr) *keyEnded = true;
        return Step(true);
    }
    RecID PreviousRecID(bool* keyEnded) override {
        if (keyEnded != nullptr) *keyEnded = true;
        return Step(false);
    }
    RecID NextKey() override { return Step(true); }
    bool MoveToPage(u32, bool) override { return true; }
    bool CopyPosition(const I_IndexIterator&) override { return false; }
    void AppendKey(const I_Value&, u32) override {}
    void AppendRecID(RecID) override {}

private:
    // Moves one record and on over records whose entry is 0; 0 at either end.
    RecID Step(bool forward) {
        for (;;) {
            if (forward)
                ++mRecID;
            else if (mRecID <= 1)
                return End();
            else
                --mRecID;
            // Record 3 needs a file of at least 12 bytes and is read at byte 8. The 64-bit product
            // keeps large record numbers from overflowing, and a 0 here means the number has
            // wrapped.
            if (mRecID == 0 || mFile->get_Length() < 4 * u64{mRecID}) return End();
            // Set before each read, so other users of the same file may move its position between
            // steps.
            mFile->put_Pos(4 * u64{mRecID - 1});
            mValue = mFile->ReadULong();
            if (mValue != 0) return mRecID;
        }
    }
    RecID End() {
        mRecID = 0;
        mValue = 0;
        return 0;
    }

    smart_ptr<I_LogicalFile> mFile;
    RecID mRecID = 0;
    u32 mValue = 0;
};

// The records of a set, each RecID its own key.
class IndexIterator_RecID final : public IndexIterator_Imp {
public:
    // The count is taken once, so it does not follow later changes of the set.
    explicit IndexIterator_RecID(Set* records)
        : mSet(records), mCount(records->get_Count()), mPosition(records->get_Iterator()) {}

    smart_ptr<I_IndexIterator> Clone() const override {
        auto* copy = new IndexIterator_RecID(mSet.get());
        smart_ptr<I_IndexIterator> held = copy;
        copy->mPosition->GoTo(mPosition->get_Position());
        return held;
    }
    smart_ptr<I_Value> CreateValue() const override { return internal::CreateValue(kTypeULong); }
    u32 get_Count() const override { return mCount; }
    bool get_IsUnique() const override { return true; }
    void GetValue(I_Value& value) const override { value.put_ULong(mPosition->get_Item()); }
    u32 get_RecIDCount() const override { return 1; }
    RecID get_RecID() const override { return mPosition->get_Item(); }
    RecID First() override { return mPosition->FirstItem(); }
    RecID NextRecID(bool* keyEnded) override {
        if (keyEnded != nullptr) *keyEnded = true;
        return mPosition->NextItem();
    }
    RecID PreviousRecID(bool* keyEnded) override {
        if (keyEnded != nullptr) *keyEnded = true;
        return mPosition->PrevItem();
    }
    RecID NextKey() override { return mPosition->NextItem(); }
    bool MoveToPage(u32, bool) override { return true; }
    bool CopyPosition(const I_IndexIterator& other) override {
        const auto* same = dynamic_cast<const IndexIterator_RecID*>(&other);
        if (same == nullptr || same->mSet.get() != mSet.get()) return false;
        mPosition->GoTo(same->mPosition->get_Position());
        return true;
    }
    void AppendKey(const I_Value&, u32) override {}
    void AppendRecID(RecID) override {}

private:
    smart_ptr<Set> mSet;
    u32 mCount;
    smart_ptr<SetIterator> mPosition;
};

}  // namespace

// The constructor reads from `records` at once, so null has to be answered here.
smart_ptr<I_IndexIterator> CreateIndexIterator_RecID(Set* records) {
    return records == nullptr ? nullptr : new IndexIterator_RecID(records);
}

smart_ptr<I_IndexIterator> CreateIndexIterator_Ulong(I_LogicalFile* file) {
    return file == nullptr ? nullptr : new IndexIterator_Ulong(file);
}

}  // namespace kor
