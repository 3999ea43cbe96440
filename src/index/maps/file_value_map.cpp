/*
 * Keeps a map's values in a logical file at fixed offsets, so a record's place follows from its
 * RecID and the width alone. Single reads and writes go through `Seek`, which leaves the file
 * positioned for the caller's next call; bulk key reads go through `ReadStretches`, which joins
 * nearby records into one read. `Create` sizes the file from the count, while `Open` does the
 * reverse and replaces the count.
 */
#include "index/maps/file_value_map.h"

#include <cstring>
#include <vector>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/values/value_support.h"

namespace kor {

SM_OnFile::~SM_OnFile() {
    if (!mFile || !mFile->get_IsOpen()) return;
    try {
        mFile->Close();
    } catch (const xException&) {
        // A destructor cannot report; the file is temporary and its contents are given up.
    }
}

void SM_OnFile::Create() {
    if (!mFile) throw xInternalError(err::kInvalidParameter, "Value map has no file");
    mFile->Create();
    // The product is taken in 64 bits, since a count of 2^30 at width 4 already passes 32 bits.
    mFile->put_Length(u64{get_ValueWidth()} * get_Count());
}

void SM_OnFile::Open() {
    if (!mFile) throw xInternalError(err::kInvalidParameter, "Value map has no file");
    mFile->Open();
    // The division drops an incomplete value at the end of the file.
    const u64 count = mFile->get_Length() / get_ValueWidth();
    if (count > 0xFFFFFFFFu) throw xInternalError(err::kInvalidParameter, "Value map file is too long");
    put_Count(static_cast<u32>(count));
}

I_LogicalFile& SM_OnFile::Seek(RecID rec) {
    // The check must precede the subtraction below, where a RecID of 0 would wrap to 0xFFFFFFFF.
    CheckRecID(rec);
    if (!mFile) throw xInternalError(err::kInvalidParameter, "Value map has no file");
    mFile->put_Pos(u64{rec - 1} * get_ValueWidth());
    return *mFile;
}

namespace {

// Values read in one go at the most; nearer records than kNearValues share a read.
constexpr u32 kStretchValues = 16384;
constexpr u32 kNearValues = 64;

// Left undefined for other widths, so that using one fails to compile.
template <u32 Width>
struct RawOf;
template <>
struct RawOf<1> {
    using Type = u8;
};
template <>
struct RawOf<2> {
    using Type = u16;
};
template <>
struct RawOf<4> {
    using Type = u32;
};

}  // namespace

// Works for pairs in any order, but only ascending RecIDs share reads; a repeated or smaller RecID
// starts a new stretch. At width 2, RecIDs 5, 9, 80 give two reads: 5 to 9 as 10 bytes at offset
// 8, then 80 alone, since the gap of 71 exceeds 64.
template <u32 Width>
void SM_OnFile::ReadStretches(SortPair* pairs, u32 count) {
    using Raw = typename RawOf<Width>::Type;
    if (count == 0) return;
    if (!mFile) throw xInternalError(err::kInvalidParameter, "Value map has no file");
    const bool swap = mFile->get_IsSwapped();
    std::vector<u8> bytes(size_t(std::min<u64>(u64(count) * kNearValues, kStretchValues)) * Width);
    const u32 room = static_cast<u32>(bytes.size() / Width);
    for (u32 i = 0; i < count;) {
        const RecID first = pairs[i].recID;
        CheckRecID(first);
        // The stretch from `first` to the last record in order that lies near the one before.
        u32 end = i + 1;
        // The last condition keeps the stretch within the buffer, gaps included.
        while (end < count && pairs[end].recID > pairs[end - 1].recID &&
               pairs[end].recID - pairs[end - 1].recID <= kNearValues && pairs[end].recID - first < room)
            ++end;
        const RecID last = pairs[end - 1].recID;
        // The stretch ascends, so checking its first and last RecID covers those between.
        CheckRecID(last);
        const u32 wanted = (last - first + 1) * Width;
        const u32 got = mFile->Read(bytes.data(), u64{first - 1} * Width, wanted);
        // The buffer is reused, so bytes beyond a short read would otherwise be left from an
        // earlier stretch; zeroed, they give key 0.
        if (got < wanted) std::memset(bytes.data() + got, 0, wanted - got);
        for (; i < end; ++i)
            pairs[i].key = values::LoadImage<Raw>(bytes.data() + size_t(pairs[i].recID - first) * Width, swap);
    }
}

template void SM_OnFile::ReadStretches<1>(SortPair*, u32);
template void SM_OnFile::ReadStretches<2>(SortPair*, u32);
template void SM_OnFile::ReadStretches<4>(SortPair*, u32);

}  // namespace kor
