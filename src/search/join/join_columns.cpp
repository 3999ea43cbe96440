/*
 * Turns a list of RecIDs into whole numbers by reading slots straight from a field's data file.
 * `Open` accepts a field only if its storage has slots of a known width, and fixes how they are
 * decoded. `Read` cuts the list into runs of consecutive RecIDs, loads each run into the object's
 * one buffer and hands its slots to `Decode`. Since calls share that buffer, two calls of `Read`
 * on one object must not overlap.
 */
#include "search/join/join_columns.h"

#include <algorithm>
#include <cstring>

#include "kor/storages.h"
#include "kshared/values/value.h"
#include "storage/bit_file.h"
#include "storage/logical_file.h"

namespace kor {

namespace {

// Slots read at once: runs longer than this are read in pieces.
constexpr u32 kRunBytes = 64 * 1024;

// The slot width of a type whose stored slot is the number itself.
u32 WidthOf(VALUE_TYPE type) {
    // `Open` refuses a type of width 0, so `Read` never divides by zero.
    switch (type) {
        case kTypeByte:
            return 1;
        case kTypeShort:
        case kTypeUShort:
            return 2;
        case kTypeLong:
        case kTypeULong:
        case kTypeObjectPtr:
            return 4;
        case kTypeLLong:
        case kTypeULLong:
            return 8;
        default:
            return 0;
    }
}

}  // namespace

// The byte order is asked of `mFile`, as `file` has been moved from by then; `mFile` must stay
// declared before `mSwapped`.
WholeNumberColumn::WholeNumberColumn(smart_ptr<I_FieldEx> field, smart_ptr<I_LogicalFile> file, u32 width,
                                     bool isSigned)
    : mField(std::move(field)),
      mFile(std::move(file)),
      mWidth(width),
      mSigned(isSigned),
      mSwapped(mFile->get_IsSwapped()),
      mBuffer(kRunBytes) {}

WholeNumberColumn::~WholeNumberColumn() = default;

std::unique_ptr<WholeNumberColumn> WholeNumberColumn::Open(const smart_ptr<I_FieldEx>& given) {
    if (!given || given->get_IsMethod()) return nullptr;
    const u32 width = WidthOf(given->get_Type());
    WideInt min = 0, max = 0;
    if (width == 0 || !IntegerLimitsOf(given->get_Type(), min, max)) return nullptr;
    // A column that shows another field's values reads that field's storage.
    smart_ptr<I_FieldEx> field = given->get_StorageField();
    if (!field) field = given;
    // `Read` steps through the storage field's file by the given field's width, so the two must
    // agree.
    if (field->get_IsMethod() || WidthOf(field->get_Type()) != width) return nullptr;
    const smart_ptr<I_Value> value = field->get_Value();
    if (!value || value->get_StorageSize() != width) return nullptr;
    const smart_ptr<I_FldStorage> storage = field->get_Storage();
    smart_ptr<I_LogicalFile> file = storage ? storage->get_DataFile() : nullptr;
    if (!file) return nullptr;
    return std::unique_ptr<WholeNumberColumn>(new WholeNumberColumn(field, std::move(file), width, min < 0));
}

WideInt WholeNumberColumn::Decode(const u8* slot) const noexcept {
    u8 bytes[8] = {};
    std::memcpy(bytes, slot, mWidth);
    // Only the used bytes are reversed, so that the number stays at the front of `bytes`: on a
    // little-endian machine the swapped slot 01 02 becomes 02 01 and reads as 258.
    if (mSwapped) std::reverse(bytes, bytes + mWidth);
    switch (mWidth) {
        case 1:
            return bytes[0];
        case 2: {
            u16 n;
            std::memcpy(&n, bytes, 2);
            return mSigned ? WideInt(static_cast<i16>(n)) : WideInt(n);
        }
        case 4: {
            u32 n;
            std::memcpy(&n, bytes, 4);
            return mSigned ? WideInt(static_cast<i32>(n)) : WideInt(n);
        }
        default: {
            u64 n;
            std::memcpy(&n, bytes, 8);
            return mSigned ? WideInt(static_cast<i64>(n)) : WideInt(n);
        }
    }
}

// The list need not be sorted: a gap, a repeat or a step back just starts a new run. With 4-byte
// slots, RecIDs 3, 4, 5, 9 take two reads: 12 bytes at offset 8, then 4 bytes at offset 32.
void WholeNumberColumn::Read(std::span<const RecID> recs, std::vector<WideInt>& values, std::vector<bool>& isNull) {
    values.assign(recs.size(), 0);
    isNull.assign(recs.size(), false);
    smart_ptr<BitSet> nulls;
    if (const smart_ptr<I_FldStorage> storage = mField->get_Storage())
        if (const smart_ptr<FileOfBits> bits = storage->get_NullFile()) nulls = bits->ToBitSet();
    const u32 perRun = kRunBytes / mWidth;
    size_t i = 0;
    while (i < recs.size()) {
        // RecID 0 has no slot, and `recs[i] - 1` would wrap around.
        if (recs[i] == 0) {
            isNull[i++] = true;
            continue;
        }
        // The longest run of consecutive records from here, within one buffer.
        size_t end = i + 1;
        while (end < recs.size() && end - i < perRun && recs[end] == recs[end - 1] + 1) ++end;
        const u32 count = static_cast<u32>(end - i);
        const u32 bytes = count * mWidth;
        const u32 got = mFile->Read(mBuffer.data(), u64(recs[i] - 1) * mWidth, bytes);
        // Slots past the file's end were never written: they read as zero.
        if (got < bytes) std::fill(mBuffer.begin() + got, mBuffer.begin() + bytes, u8{0});
        for (u32 k = 0; k < count; ++k) {
            const size_t at = i + k;
            // A NULL leaves 0 in `values`, so only `isNull` tells it from a stored zero.
            if (nulls && nulls->Include(recs[at]))
                isNull[at] = true;
            else
                values[at] = Decode(mBuffer.data() + size_t{k} * mWidth);
        }
        i = end;
    }
}

}  // namespace kor
