#pragma once

#include "kshared/base/unknown.h"
#include "kshared/io/storage.h"
#include "kshared/sets/array_set.h"

namespace kor {

class I_Field;

// A record and its key: the working pair of the sorts and of the bulk load of indexes.
struct SortPair {
    u32 key;
    RecID recID;
};

// One small unsigned number for every record of a table, addressed by RecID: the rank of the
// record's value in a field's order (0 for NULL, then 1, 2, ... densely), or a key read from the
// field's own stored value. Sorters and the bulk load of indexes read these instead of values.
class I_SM : public virtual I_Storage {
public:
    static constexpr InterfaceID kIID = 1981;

    // The record positions: RecIDs 1 to this.
    virtual u32 get_Count() const = 0;
    // Bytes per value: 1, 2 or 4.
    virtual u32 get_ValueWidth() const = 0;
    // False for a map that reads its keys from elsewhere and stores nothing.
    virtual bool get_IsWritable() const = 0;
    // `rec` counts from 1 and must be within the count.
    virtual u32 get_Value(RecID rec) = 0;
    virtual void put_Value(RecID rec, u32 value) = 0;
    // key = `get_Value` of each pair's record. Pairs in ascending RecID order are read a stretch
    // of the map at a time.
    virtual void ReadKeys(SortPair* pairs, u32 count) = 0;
    // The RecIDs by their values: item v holds the record whose value is v (the last such
    // record when several share it); records of value 0 or above the count are left out.
    virtual smart_ptr<ArraySet> MakeOrder() = 0;
    // Gives `newRec` the value of `oldRec`. False when that cannot keep the map true: the key of
    // the new record is new (`keyChanged`) or there is no old record.
    virtual bool CopyValue(RecID newRec, bool keyChanged, RecID oldRec) = 0;
};

// The width of a map of ranks for a field whose values take `valueSize` bytes, over `count`
// record positions. A value of one byte has 256 ranks above the 0 of NULL, one of two bytes
// 65536, so the narrow widths serve only where the table has too few records to reach the top.
u32 RankMapWidth(u32 valueSize, u32 count) noexcept;

// What every kind of map shares: its field, its count and its width, the order and the copy.
class SM_Imp : public Unknown_Imp<I_SM> {
public:
    void* QueryInterface(InterfaceID iid) noexcept override;

    u32 get_Count() const override { return mCount; }
    u32 get_ValueWidth() const override { return mWidth; }
    bool get_IsWritable() const override { return true; }
    smart_ptr<ArraySet> MakeOrder() override;
    bool CopyValue(RecID newRec, bool keyChanged, RecID oldRec) override;
    // A record at a time.
    void ReadKeys(SortPair* pairs, u32 count) override;

    // The field whose table the map covers; borrowed, may be null.
    I_Field* get_Field() const noexcept { return mField; }

protected:
    // With `copyOff`, `CopyValue` leaves the map as it is and answers true.
    SM_Imp(I_Field* field, u32 count, u32 width, bool copyOff = false) noexcept
        : mField(field), mCount(count), mWidth(width), mCopyOff(copyOff) {}

    void put_Count(u32 count) noexcept { mCount = count; }
    // Throws for a RecID outside 1 .. count.
    void CheckRecID(RecID rec) const;
    // Throws for a value that does not fit the width.
    void CheckFits(u32 value) const;

private:
    I_Field* mField;
    u32 mCount;
    u32 mWidth;
    bool mCopyOff;
};

}  // namespace kor
