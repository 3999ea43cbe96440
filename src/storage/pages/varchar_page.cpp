/*
 * Reads, edits, splits and checks the values of one page through two pointers into its image,
 * which are set on load and cleared on unload. A value's place follows from its RecID less the
 * page's first RecID and from two neighbouring offsets, so every change must keep the offsets in
 * ascending order. The writing methods do not test for room: the caller asks HasRoomFor or
 * CanResize first, and on a refusal to grow, ChooseSplit names the RecID from which MoveTail
 * empties the page.
 */
#include "storage/pages/varchar_page.h"

#include <algorithm>

#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/record_table.h"
#include "storage/pages/page_byte_swapper.h"
#include "storage/pages/page_file.h"

namespace kor {

namespace {

[[noreturn]] void ThrowDamaged() { throw xOSFileError(err::kNotADatabaseFile, String(), "A VarChar page is damaged"); }

}  // namespace

VarCharPage::VarCharPage(PageFile* file) : Page(file, 0) {}

void VarCharPage::OnLoaded() {
    Page::OnLoaded();
    const u32 size = get_PageSize();
    mCount = get_Data() + size - 2;
    mTable = get_Data() + size - 4;
    const u32 count = get_Count();
    // The count is tested first: a larger one would put o[N] before the page start and make the
    // subtraction wrap below zero.
    if (count > get_MaxCount() || Offset(count) > size - 4 - 2 * count) ThrowDamaged();
}

void VarCharPage::OnUnloading() {
    mCount = mTable = nullptr;
    Page::OnUnloading();
}

// The RecID must be one the page contains, as k is not compared with the count. Testing against
// o[N] is enough to stay inside the page, since loading has checked o[N] itself.
void VarCharPage::Bounds(RecID recID, u32& begin, u32& end) const {
    const u32 k = recID - mFirst;
    begin = Offset(k);
    end = Offset(k + 1);
    if (begin > end || end > Offset(get_Count())) ThrowDamaged();
}

u32 VarCharPage::AppendEmpty(u32 n) {
    u16 count = get_Count();
    const u16 end = Offset(count);
    // An empty value costs only its two-byte table entry, which repeats the end of the data. With
    // 5 bytes free and n = 3, two values fit and 1 is returned.
    while (n > 0 && get_FreeSpace() >= 2) {
        ++count;
        put_Offset(count, end);
        put_Count(count);
        --n;
    }
    return n;
}

// The caller makes sure of room for the value and its table entry. The old o[N] becomes the start
// of the new value, so only its end is stored.
void VarCharPage::AppendRecord(const void* buffer, u32 length) {
    const u16 count = get_Count();
    const u16 end = Offset(count);
    if (length != 0) std::memcpy(get_Data() + end, buffer, length);
    put_Offset(count + 1u, u16(end + length));
    put_Count(u16(count + 1));
}

u32 VarCharPage::get_Length(RecID recID) const {
    u32 begin, end;
    Bounds(recID, begin, end);
    return end - begin;
}

u32 VarCharPage::ReadRecord(RecID recID, void* buffer, u32 maximum) const {
    u32 begin, end;
    Bounds(recID, begin, end);
    const u32 count = std::min(end - begin, maximum);
    if (count != 0) std::memcpy(buffer, get_Data() + begin, count);
    return count;
}

u32 VarCharPage::ReadRecords(RecID from, RecID to, void* buffer, u32 maximum, u32* lengths) const {
    const u32 first = from - mFirst, end = to - mFirst + 1;
    const u32 limit = Offset(get_Count());
    bool whole = true;
    // Each offset is checked before a byte is copied, so a damaged page leaves the buffer
    // untouched. Each end serves as the next begin, which proves the whole run ascending.
    for (u32 k = first, begin = Offset(first); k < end; ++k) {
        const u32 next = Offset(k + 1);
        if (begin > next || next > limit) ThrowDamaged();
        whole = whole && next - begin <= maximum;
        lengths[k - first] = std::min(next - begin, maximum);
        begin = next;
    }
    auto* out = static_cast<u8*>(buffer);
    // The values lie one after the other on the page: uncut, they are copied at once.
    if (whole) {
        const u32 bytes = Offset(end) - Offset(first);
        if (bytes != 0) std::memcpy(out, get_Data() + Offset(first), bytes);
        return bytes;
    }
    // At least one value is cut, so they are copied singly and closed up in the buffer: lengths 3,
    // 10 and 2 with a maximum of 5 give 3, 5 and 2, together 10 bytes.
    u32 copied = 0;
    for (u32 k = first; k < end; ++k) {
        if (lengths[k - first] != 0) std::memcpy(out + copied, get_Data() + Offset(k), lengths[k - first]);
        copied += lengths[k - first];
    }
    return copied;
}

bool VarCharPage::CanResize(RecID recID, u32 newLength) const {
    const u32 old = get_Length(recID);
    // The first test also keeps the unsigned subtraction from wrapping. Growth equal to the free
    // space is refused: from 10 to 14 bytes needs at least 5 free.
    return newLength <= old || i32(newLength - old) < get_FreeSpace();
}

void VarCharPage::WriteRecord(RecID recID, const void* buffer, u32 newLength) {
    u32 begin, end;
    Bounds(recID, begin, end);
    const u32 count = get_Count();
    const u32 k = recID - mFirst;
    const u32 dataEnd = Offset(count);
    const i32 delta = i32(newLength) - i32(end - begin);
    if (delta != 0) {
        u8* data = get_Data();
        // The bytes behind the value move before it is written, or a longer value would overwrite
        // them. With offsets 0, 3, 7, 12 and the middle value cut from 4 to 2 bytes, bytes 7 to 11
        // move to 5, the offsets become 0, 3, 5, 10, and bytes 10 and 11 are zeroed.
        std::memmove(data + end + delta, data + end, dataEnd - end);
        for (u32 j = k + 1; j <= count; ++j) put_Offset(j, u16(Offset(j) + delta));
        if (delta < 0) std::memset(data + dataEnd + delta, 0, u32(-delta));
    }
    if (newLength != 0) std::memcpy(get_Data() + begin, buffer, newLength);
}

RecID VarCharPage::ChooseSplit(RecID recID, u32 newLength) const {
    const u32 count = get_Count();
    const u32 delta = newLength - get_Length(recID);
    const u32 half = (Offset(count) + delta) / 2;
    for (u32 m = 1; m + 1 <= count; ++m) {
        // The growth counts once the grown value lies within the first m + 1 values. Four values
        // of 1000 bytes, the second growing to 1500, give a half of 2250; at m = 1 the data is
        // 2500, so the second value is the first to move.
        const u32 data = Offset(m + 1) + (recID <= mFirst + m ? delta : 0);
        if (data > half) return mFirst + m;
    }
    return get_LastRecID();
}

void VarCharPage::MoveTail(RecID split, u8* image) {
    const u32 size = get_PageSize();
    const u32 count = get_Count();
    const u32 ks = split - mFirst;
    const u32 moved = count - ks;
    const u32 base = Offset(ks);
    const u32 dataEnd = Offset(count);
    if (base > dataEnd) ThrowDamaged();
    std::memcpy(image, get_Data() + base, dataEnd - base);
    // One entry more than the moved values is written, for the end of the last. Offsets 0, 3, 7,
    // 12 split at the second value have base 3 and give the image 0, 4, 9; o[1] = 3 stays here as
    // the end of the kept data.
    for (u32 j = 0; j <= moved; ++j) {
        const u16 value = u16(Offset(ks + j) - base);
        Store16(image + size - 4 - 2 * j, value);
    }
    Store16(image + size - 2, u16(moved));
    u8* data = get_Data();
    std::memset(data + base, 0, dataEnd - base);
    // The table entries o[ks + 1] .. o[count] lie below o[ks].
    std::memset(mTable - 2 * count, 0, 2 * moved);
    put_Count(u16(ks));
}

// Reports damage instead of throwing, and goes on after a bad record so that one pass finds the
// others. Without a stream only the result is given; without a table the test of deleted records
// is left out.
bool VarCharPage::CheckPage(I_OStream* stream, u32 verbosity, const I_RecordTable* table, u32 maxLength) {
    DiagnoseReporter section(stream, verbosity, 4, String());
    bool ok = true;
    const u32 count = get_Count();
    const u32 size = get_PageSize();
    // Nothing further is read with such a count, because its offsets would lie outside the page.
    if (count > get_MaxCount()) {
        if (stream != nullptr) {
            stream->WriteText("(!) ItemCount =");
            stream->WriteUNumber(count);
            stream->WriteText(" is bigger than max possible value =");
            stream->WriteUNumber(get_MaxCount());
            stream->WriteChar('\n');
        }
        section.put_Result(false);
        return false;
    }
    const u32 limit = size - 4 - 2 * count;
    for (u32 k = 0; k < count; ++k) {
        const RecID recID = mFirst + k;
        const u32 begin = Offset(k);
        const u32 end = Offset(k + 1);
        if (end >= begin && end - begin > maxLength) {
            ok = false;
            if (stream != nullptr) {
                stream->WriteText("Length of varchar value at record ");
                stream->WriteUNumber(recID);
                stream->WriteText(" is = ");
                stream->WriteUNumber(end - begin);
                stream->WriteText(" but maximal length of this VarChar is = ");
                stream->WriteUNumber(maxLength);
                stream->WriteChar('\n');
            }
        }
        if (begin > limit) {
            ok = false;
            if (stream != nullptr) {
                stream->WriteText("(!) Offset of record ");
                stream->WriteUNumber(recID);
                stream->WriteText(" is wrong. It is = ");
                stream->WriteUNumber(begin);
                stream->WriteText(" but can be maximum = ");
                stream->WriteUNumber(limit);
                stream->WriteChar('\n');
            }
        } else if (end < begin) {
            ok = false;
            if (stream != nullptr) {
                stream->WriteText("Next offset must be >=, but it is less. For RecID = ");
                stream->WriteUNumber(recID);
                stream->WriteChar('\n');
            }
        } else if (table != nullptr && end != begin && !table->IsRecordAlive(recID)) {
            ok = false;
            if (stream != nullptr) {
                stream->WriteText("(!) Length of deleted ");
                stream->WriteUNumber(recID);
                stream->WriteText(" record is NOT zero\n");
            }
        }
    }
    section.put_Result(ok);
    return ok;
}

void VarCharPage::SwapAfterRead(u8* image, u32 pageSize) {
    u8* count = image + pageSize - 2;
    SwapUShortArray(count, 1);
    // The count is native by now and can be used. The cap keeps the conversion inside the image
    // when the count is damaged; OnLoaded then refuses the page.
    const u32 n = std::min<u32>(Load16(count), (pageSize - 4) / 2);
    SwapUShortArray(image + pageSize - 4 - 2 * n, n + 1);
}

void VarCharPage::SwapForWrite(u8* image, u32 pageSize) {
    u8* count = image + pageSize - 2;
    const u32 stored = Load16(count);
    // Zero reads the same in either byte order, and o[0] is zero too.
    if (stored == 0) return;
    const u32 n = std::min<u32>(stored, (pageSize - 4) / 2);
    SwapUShortArray(image + pageSize - 4 - 2 * n, n + 1);
    // The count is converted last, after its native value has given the extent of the table.
    SwapUShortArray(count, 1);
}

}  // namespace kor
