#pragma once

#include <cstring>

#include "storage/pages/page.h"

namespace kor {

class I_RecordTable;

// A slotted page of a VarChar file: the values of the consecutive RecIDs first .. first +
// N - 1, packed from the page start, and a table of u16 offsets that grows down from the end
// (P = page size):
//
//   0            the values; value k occupies o[k] .. o[k + 1] - 1, o[0] = 0
//   o[N]         free space, (P - 4 - 2N) - o[N] bytes
//   P - 4 - 2N   o[N], o[N - 1], .., o[0]: o[k] at P - 4 - 2k
//   P - 2        N
//
// Counts and offsets are in the file's byte order on disk and native in the cache; value
// bytes are never converted. The page does not store `first`: the reference file does.
class VarCharPage final : public Page {
public:
    explicit VarCharPage(PageFile* file);

    // Whether the page's image is in place: a page object can stay locked after its load failed.
    bool get_IsLoaded() const noexcept { return mCount != nullptr; }
    u16 get_Count() const { return Load16(mCount); }
    void put_Count(u16 count) { Store16(mCount, count); }
    u16 get_MaxCount() const { return u16((get_PageSize() - 4) / 2); }
    RecID get_FirstRecID() const { return mFirst; }
    void put_FirstRecID(RecID first) { mFirst = first; }
    RecID get_LastRecID() const { return mFirst + get_Count() - 1; }
    bool Contains(RecID recID) const { return recID >= mFirst && recID - mFirst < get_Count(); }
    // Bytes between the last value and the offset table.
    i32 get_FreeSpace() const { return i32(get_PageSize() - 4 - 2 * u32(get_Count())) - i32(Offset(get_Count())); }

    // Appends up to n empty values; answers how many did not fit.
    u32 AppendEmpty(u32 n);
    bool HasRoomFor(u32 length) const { return get_FreeSpace() - 2 >= i32(length); }
    void AppendRecord(const void* buffer, u32 length);
    // Copies up to `maximum` bytes of the value and answers how many.
    u32 ReadRecord(RecID recID, void* buffer, u32 maximum) const;
    u32 get_Length(RecID recID) const;
    // Copies the values of the records `from` to `to` into `buffer`, one after the other, each
    // cut to `maximum` bytes, with the bytes of each in `lengths`; answers the bytes copied.
    u32 ReadRecords(RecID from, RecID to, void* buffer, u32 maximum, u32* lengths) const;
    // The value can take the new length in place: it does not grow, or it grows by less
    // than the free space.
    bool CanResize(RecID recID, u32 newLength) const;
    // Replaces a value in place; the values behind it move, and bytes freed at the end are
    // zeroed.
    void WriteRecord(RecID recID, const void* buffer, u32 newLength);
    // Cuts the last m values (m below the count).
    void DropLast(u16 m) { put_Count(u16(get_Count() - m)); }

    // The first RecID to move to a new page so that `recID` can grow to `newLength`: the one
    // at which the data, with the growth, passes half. The first value always stays.
    RecID ChooseSplit(RecID recID, u32 newLength) const;
    // Moves the values from `split` on into `image`, a zeroed page, as a page of their own, and
    // zeroes what they leave behind here.
    void MoveTail(RecID split, u8* image);

    u16 Offset(u32 k) const { return Load16(mTable - 2 * k); }

    bool CheckPage(I_OStream* stream, u32 verbosity, const I_RecordTable* table, u32 maxLength);

    // The conversions of a page image between the file's byte order and native order.
    static void SwapAfterRead(u8* image, u32 pageSize);
    static void SwapForWrite(u8* image, u32 pageSize);

protected:
    // Checks that the count and the end of the data lie inside the page, which every
    // operation relies on.
    void OnLoaded() override;
    void OnUnloading() override;

private:
    static u16 Load16(const u8* at) {
        u16 value;
        std::memcpy(&value, at, 2);
        return value;
    }
    static void Store16(u8* at, u16 value) { std::memcpy(at, &value, 2); }
    void put_Offset(u32 k, u16 value) { Store16(mTable - 2 * k, value); }
    // Offsets of value k, checked against the page.
    void Bounds(RecID recID, u32& begin, u32& end) const;

    RecID mFirst = 0;
    u8* mCount = nullptr;  // at P - 2
    u8* mTable = nullptr;  // o[0], at P - 4
};

}  // namespace kor
