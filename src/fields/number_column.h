#pragma once

#include <bit>
#include <cassert>
#include <optional>
#include <span>
#include <vector>

#include "fields/search_keys.h"
#include "kor/field.h"
#include "kshared/sets/bit_set.h"

namespace kor {

class FileOfBits;
class I_FileIterator;
class I_LogicalFile;

// The values of a column of plain fixed-width numbers, read straight from its data file a run of
// records at a time, without a value object or a call per record: the road of the aggregates and
// the grouping over a whole column.
//
// Each value comes widened as the column's value class reads it: signed integers (Boolean and
// Byte among them, as their values count) as i64, unsigned ones as u64, Float and Double as
// double. A NULL record is never visited.
class NumberColumn {
public:
    enum class EKind : u8 { kSigned, kUnsigned, kReal };

    // The column of `field`, or nothing when its values are not plain numbers in a data file of
    // the engine's own storage: calculated fields, dates, texts, the record types, bit storage.
    static std::optional<NumberColumn> Of(I_FieldEx& field);
    // The same for reads of a few records at a time (`Read`, `ReadScattered`): their NULL bits
    // are tested in the field's NULL-bit file as the records are read, instead of in a copy of
    // the whole file taken up front, so that making the column costs nothing however large the
    // table. `ForEach` needs the copy and does not take such a column.
    static std::optional<NumberColumn> OfFewRecords(I_FieldEx& field);
    // The pointers of an ObjectPtr field, the RecIDs of the records they name, as unsigned
    // numbers; nothing for a calculated field. Aggregates never take these: a pointer is no
    // number to add.
    static std::optional<NumberColumn> OfPointers(I_FieldEx& field);

    EKind get_Kind() const noexcept { return mKind; }

    // Calls `visit(position, value)` for each record of `records` that is not NULL, in
    // ascending order of RecID. `position` counts the members of `records` from 0, the NULL ones
    // included, so that it indexes anything kept for the members in that order. `T` is i64,
    // u64 or double, as `get_Kind` says.
    template <class T, class Visit>
    void ForEach(const BitSet& records, Visit&& visit) const {
        Walk<T>(records, [&](u32 position, RecID, T value) { visit(position, value); });
    }
    // The same walk, calling `visit(rec, value)` with the RecID of each record that is not NULL.
    template <class T, class Visit>
    void ForEachRecord(const BitSet& records, Visit&& visit) const {
        Walk<T>(records, [&](u32, RecID rec, T value) { visit(rec, value); });
    }

    // The sum of the values of `records` that are not NULL, exact in 128 bits, and their number,
    // for the integer kinds: what adding each value that `ForEach` visits gives.
    void SumIntegers(const BitSet& records, WideInt& sum, u64& count) const;

    // The value of each record of `recs`, in their order and repeats included, into `values`;
    // `isNull[i]` is set for a NULL value and for RecID 0, which stands for no record. Each run
    // of consecutive records is one read of their slots: the road of a join step, which reads
    // the key or pointer of every row of one side.
    // `T` is WideInt with `Flags` a std::vector<bool>, or u64 (a signed value in two's
    // complement) with a std::vector<u8>.
    template <class T, class Flags>
    void Read(std::span<const RecID> recs, std::vector<T>& values, Flags& isNull) const;
    // The same for records in any order, such as a block of rows of a sorted result: they are
    // visited in ascending order of RecID, and records at most `kNearSlots` apart share one read
    // of the slots between them, so that the block costs a read for each stretch of the file it
    // touches instead of one for each record. `T` is WideInt or u64 for the integer kinds (u64
    // holds a signed value in two's complement) and double for kReal; `isNull[i]` is 1 for a
    // NULL value and for RecID 0, else 0.
    template <class T>
    void ReadScattered(std::span<const RecID> recs, T* values, u8* isNull) const;

    // The values of records `first` to `first + count - 1`, all of them within the slots of the
    // data file, into `values`, widened as `ReadScattered` widens them; `isNull[i]` is 1 for a
    // NULL value, whose entry is 0.
    template <class T>
    void ReadRange(RecID first, u32 count, T* values, u8* isNull) const;

    // The values of records 1 to `last`, record r at `values[r - 1]`, with `isNull[r - 1]` 1 for
    // a NULL value: the road of many reads over a table no larger than them. `T` as for
    // `ReadScattered`, or u32 for an integer column of slots of at most 4 bytes, a signed value
    // in two's complement.
    template <class T>
    void ReadAll(u32 last, std::vector<T>& values, std::vector<u8>& isNull) const;

    // The bytes of one record's slot in the data file: 1, 2, 4 or 8.
    u32 get_SlotSize() const noexcept { return SlotSize(); }

    // Whether the data file holds the slots of records 1 to `last`. The reads above give 0 for
    // a slot beyond it, where a record's own read fails.
    bool Covers(RecID last) const;
    // The slots the data file holds.
    u32 get_SlotCount() const;

    // Records this close share a read of the slots between them.
    static constexpr u32 kNearSlots = 32;

private:
    NumberColumn(I_LogicalFile& file, VALUE_TYPE type, EKind kind, smart_ptr<BitSet> nulls, FileOfBits* nullBits)
        : mFile(&file), mType(type), mKind(kind), mNulls(std::move(nulls)), mNullBits(nullBits) {}
    enum class ENulls : u8 { kCopy, kFromFile };
    static std::optional<NumberColumn> Make(I_FieldEx& field, I_LogicalFile* file, EKind kind, ENulls nulls);
    static std::optional<NumberColumn> OfNumbers(I_FieldEx& field, ENulls nulls);
    bool IsNull(RecID rec) const;
    u32 SlotSize() const noexcept;
    // The walk of `ForEach`: `visit(position, rec, value)`.
    template <class T, class Visit>
    void Walk(const BitSet& records, Visit&& visit) const;
    // The walk over slots of 4 or 8 bytes, `Raw` as they are stored, read a page at a time
    // where the page lies, without copying or widening them first.
    template <class T, class Raw, class Visit>
    void WalkPages(const BitSet& records, Visit& visit) const;
    // The slots of records 1 to `last`, `Raw` as they are stored, widened into `values` a page at
    // a time from where the page lies.
    template <class T, class Raw>
    void ReadAllPages(u32 last, T* values) const;
    // The walk over runs of kNumberRunRecords slots widened into a buffer: every other column.
    template <class T, class Visit>
    void WalkRuns(const BitSet& records, Visit& visit) const;
    // The word loop of both walks: `load(chunk)` gives the `Raw` slots of records
    // chunk * kChunkWords * 64 + 1 on, which stay valid until the next load; `ahead(chunk)`
    // names the memory where that chunk lies while the chunks before it are read, or null, so
    // that its bytes come from memory meanwhile. The `depth` chunks after the one read are asked
    // for, 1 or 2.
    template <class T, class Raw, u32 kChunkWords, class Load, class Ahead, class Visit>
    void WalkWords(const BitSet& records, Load&& load, Ahead&& ahead, u32 depth, Visit& visit) const;

    // Lends the pages of the data file one after another, each pinned in the cache until the
    // next is asked for or the reader goes.
    class PageReader {
    public:
        static constexpr u32 kPageBytes = 4096;

        explicit PageReader(const NumberColumn& column);
        ~PageReader();
        PageReader(const PageReader&) = delete;
        PageReader& operator=(const PageReader&) = delete;

        // The slots of page `page` (from 0) in this machine's byte order: the cached page itself
        // when it lies whole within the file, else a copy with zeros beyond the file.
        const u8* Bytes(u32 page);
        // Where the cached page `page` lies, for a prefetch only, or null.
        const u8* Ahead(u32 page) const;
        // The pages that a walk asks for ahead of the one it reads: two for a file too long to
        // stay in the processor's caches, whose pages come from memory, one for a shorter file.
        u32 get_Depth() const noexcept { return mLength >= kFarBytes ? 2 : 1; }

    private:
        // Files of at least this many bytes are walked two pages ahead: their pages come from
        // memory, whose answers take longer than the reading of one page. Asking that far ahead
        // costs a file that the caches hold a few hundredths.
        static constexpr u64 kFarBytes = u64(16) << 20;

        const NumberColumn& mColumn;
        const u64 mLength;                    // of the file, which a walk only reads
        smart_ptr<I_FileIterator> mIterator;  // null where the file lends no pages
        bool mLocked = false;
        alignas(8) u8 mCopy[kPageBytes];
    };

    // Slots `first` to `first + count - 1` (from 0) widened into `out`; slots beyond the file read 0.
    template <class T>
    void ReadRun(u32 first, u32 count, T* out) const;

    I_LogicalFile* mFile;  // held by the field's storage, which outlives a walk
    VALUE_TYPE mType;
    EKind mKind;
    smart_ptr<BitSet> mNulls;  // null when the column keeps no NULL, or when mNullBits tells them
    FileOfBits* mNullBits;     // held by the field's storage, which outlives a read
};

// Records read at once: a multiple of 64, 16 pages of 4-byte values.
inline constexpr u32 kNumberRunRecords = 16384;

template <class T, class Visit>
void NumberColumn::Walk(const BitSet& records, Visit&& visit) const {
    assert(mNullBits == nullptr);
    switch (mType) {
        case kTypeMedium:
        case kTypeLong:
            return WalkPages<T, i32>(records, visit);
        case kTypeUMedium:
        case kTypeULong:
        case kTypeObjectPtr:
            return WalkPages<T, u32>(records, visit);
        case kTypeFloat:
            return WalkPages<T, float>(records, visit);
        case kTypeLLong:
            return WalkPages<T, i64>(records, visit);
        case kTypeULLong:
            return WalkPages<T, u64>(records, visit);
        case kTypeDouble:
            return WalkPages<T, double>(records, visit);
        default:
            return WalkRuns<T>(records, visit);
    }
}

template <class T, class Raw, class Visit>
void NumberColumn::WalkPages(const BitSet& records, Visit& visit) const {
    static_assert(PageReader::kPageBytes % (64 * sizeof(Raw)) == 0);
    constexpr u32 kPageWords = PageReader::kPageBytes / sizeof(Raw) / 64;
    PageReader pages(*this);
    WalkWords<T, Raw, kPageWords>(
        records, [&](u32 page) { return reinterpret_cast<const Raw*>(pages.Bytes(page)); },
        [&](u32 page) { return pages.Ahead(page); }, pages.get_Depth(), visit);
}

template <class T, class Visit>
void NumberColumn::WalkRuns(const BitSet& records, Visit& visit) const {
    std::vector<T> run(kNumberRunRecords);
    WalkWords<T, T, kNumberRunRecords / 64>(
        records,
        [&](u32 chunk) {
            ReadRun(chunk * kNumberRunRecords, kNumberRunRecords, run.data());
            return static_cast<const T*>(run.data());
        },
        [](u32) { return static_cast<const u8*>(nullptr); }, 1, visit);
}

template <class T, class Raw, u32 kChunkWords, class Load, class Ahead, class Visit>
void NumberColumn::WalkWords(const BitSet& records, Load&& load, Ahead&& ahead, u32 depth, Visit& visit) const {
    constexpr u32 kLine = 64;  // bytes the processor fetches at once
    constexpr u32 kWordBytes = 64 * sizeof(Raw);
    const u32 words = (records.get_MaxValue() + 63) / 64;
    const u64* in = reinterpret_cast<const u64*>(records.get_Bytes());
    const u64* nulls = mNulls ? reinterpret_cast<const u64*>(mNulls->get_Bytes()) : nullptr;
    const u32 nullWords = mNulls ? (mNulls->get_MaxValue() + 63) / 64 : 0;
    constexpr u32 kMostDepth = 2;
    assert(depth >= 1 && depth <= kMostDepth);
    const Raw* chunk = nullptr;
    const u8* next[kMostDepth] = {};  // where the chunks after this one lie, or null
    u32 loaded = ~u32(0);
    u32 position = 0;
    for (u32 w = 0; w < words; ++w) {
        const u64 members = in[w];
        if (members == 0) continue;
        const u64 word = w < nullWords ? members & ~nulls[w] : members;
        if (word != 0) {
            const u32 chunkIndex = w / kChunkWords;
            if (chunkIndex != loaded) {
                chunk = load(chunkIndex);
                for (u32 d = 0; d < depth; ++d) next[d] = ahead(chunkIndex + 1 + d);
                loaded = chunkIndex;
            }
            // Each word read asks for the same part of the chunks ahead, so that their fetches
            // spread over the reading of this one. Two pages ahead, the next page is asked for
            // again, line by line: that was faster than either request alone.
            for (u32 d = 0; d < depth; ++d)
                if (next[d] != nullptr)
                    for (u32 line = 0; line < kWordBytes; line += kLine)
                        __builtin_prefetch(next[d] + size_t(w % kChunkWords) * kWordBytes + line);
            const Raw* values = chunk + size_t(w % kChunkWords) * 64;
            const RecID base = w * 64 + 1;
            if (word == ~u64(0)) {
                // A visitor may take a whole word of values at once.
                if constexpr (requires { visit.Word(values); })
                    visit.Word(values);
                else
                    for (u32 i = 0; i < 64; ++i) visit(position + i, base + i, static_cast<T>(values[i]));
            } else {
                for (u64 left = word; left != 0; left &= left - 1) {
                    const int i = std::countr_zero(left);
                    // The members below bit i, NULL ones included, come first.
                    const u32 before = u32(std::popcount(members & ((u64(1) << i) - 1)));
                    visit(position + before, base + RecID(i), static_cast<T>(values[i]));
                }
            }
        }
        position += members == ~u64(0) ? 64 : u32(std::popcount(members));
    }
}

extern template void NumberColumn::ReadRun<i64>(u32, u32, i64*) const;
extern template void NumberColumn::ReadRun<u64>(u32, u32, u64*) const;
extern template void NumberColumn::ReadRun<double>(u32, u32, double*) const;
extern template void NumberColumn::ReadRun<WideInt>(u32, u32, WideInt*) const;
extern template void NumberColumn::ReadRange<i64>(RecID, u32, i64*, u8*) const;
extern template void NumberColumn::ReadRange<u64>(RecID, u32, u64*, u8*) const;
extern template void NumberColumn::ReadRange<double>(RecID, u32, double*, u8*) const;
extern template void NumberColumn::Read<WideInt, std::vector<bool>>(std::span<const RecID>, std::vector<WideInt>&,
                                                                    std::vector<bool>&) const;
extern template void NumberColumn::Read<u64, std::vector<u8>>(std::span<const RecID>, std::vector<u64>&,
                                                              std::vector<u8>&) const;
extern template void NumberColumn::ReadAll<u64>(u32, std::vector<u64>&, std::vector<u8>&) const;
extern template void NumberColumn::ReadAll<u32>(u32, std::vector<u32>&, std::vector<u8>&) const;
extern template void NumberColumn::ReadAll<double>(u32, std::vector<double>&, std::vector<u8>&) const;
extern template void NumberColumn::ReadScattered<WideInt>(std::span<const RecID>, WideInt*, u8*) const;
extern template void NumberColumn::ReadScattered<u64>(std::span<const RecID>, u64*, u8*) const;
extern template void NumberColumn::ReadScattered<double>(std::span<const RecID>, double*, u8*) const;

}  // namespace kor
