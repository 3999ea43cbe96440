#include "fields/integer_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "fields/fld_storage.h"
#include "storage/logical_file.h"

namespace kor {

namespace {

constexpr u32 kWordBits = 64;
// Records read at once: a multiple of a word, 16 pages of 4-byte values.
constexpr u32 kRunRecords = 16384;
constexpr u32 kRunWords = kRunRecords / kWordBits;

template <class T>
T Swapped(T value) noexcept {
    if constexpr (sizeof(T) == 1) {
        return value;
    } else {
        using U = std::make_unsigned_t<T>;
        U bits;
        std::memcpy(&bits, &value, sizeof bits);
        if constexpr (sizeof(T) == 2) bits = __builtin_bswap16(bits);
        if constexpr (sizeof(T) == 4) bits = __builtin_bswap32(bits);
        if constexpr (sizeof(T) == 8) bits = __builtin_bswap64(bits);
        std::memcpy(&value, &bits, sizeof bits);
        return value;
    }
}

// One interval: low <= v <= high in a single unsigned comparison.
template <class T>
struct InOne {
    using U = std::make_unsigned_t<T>;
    U low, width;
    bool operator()(T v) const noexcept { return U(U(v) - low) <= width; }
};

// Several intervals, sorted and apart: the last one whose low end is at or below v decides.
template <class T>
struct InMany {
    const std::vector<T>* lows;
    const std::vector<T>* highs;
    bool operator()(T v) const noexcept {
        const auto it = std::upper_bound(lows->begin(), lows->end(), v);
        if (it == lows->begin()) return false;
        return v <= (*highs)[size_t(it - lows->begin()) - 1];
    }
};

template <class T, class Test>
void Walk(I_LogicalFile& file, const u64* records, const u64* nulls, u32 nullWords, u64* out, u32 words, Test test,
          bool outside) {
    std::vector<T> run(kRunRecords);
    const u64 length = file.get_Length();
    const bool swap = file.get_IsSwapped();
    u32 loaded = ~u32(0);
    for (u32 w = 0; w < words; ++w) {
        u64 word = records[w];
        if (w < nullWords) word &= ~nulls[w];
        if (word == 0) continue;
        const u32 runIndex = w / kRunWords;
        if (runIndex != loaded) {
            const u64 at = u64(runIndex) * kRunRecords * sizeof(T);
            const u32 wanted = kRunRecords * sizeof(T);
            const u32 count = at >= length ? 0 : u32(std::min<u64>(wanted, length - at));
            const u32 got = count != 0 ? file.Read(run.data(), at, count) : 0;
            if (got < wanted) std::memset(reinterpret_cast<u8*>(run.data()) + got, 0, wanted - got);
            if (swap)
                for (T& v : run) v = Swapped(v);
            loaded = runIndex;
        }
        const T* values = run.data() + size_t(w % kRunWords) * kWordBits;
        u64 hits = 0;
        if (word == ~u64(0)) {
            for (u32 i = 0; i < kWordBits; ++i) hits |= u64(test(values[i])) << i;
        } else {
            for (u64 left = word; left != 0; left &= left - 1) {
                const int i = std::countr_zero(left);
                hits |= u64(test(values[i])) << i;
            }
        }
        out[w] = outside ? word & ~hits : hits;
    }
}

template <class T>
void ScanAs(I_LogicalFile& file, const u64* records, const u64* nulls, u32 nullWords, u64* out, u32 words,
            const std::vector<IntegerInterval>& intervals, bool outside) {
    if (intervals.size() == 1) {
        using U = std::make_unsigned_t<T>;
        const U low = U(T(intervals[0].low));
        const InOne<T> test{low, U(U(T(intervals[0].high)) - low)};
        Walk<T>(file, records, nulls, nullWords, out, words, test, outside);
        return;
    }
    std::vector<T> lows, highs;
    for (const IntegerInterval& interval : intervals) {
        lows.push_back(T(interval.low));
        highs.push_back(T(interval.high));
    }
    Walk<T>(file, records, nulls, nullWords, out, words, InMany<T>{&lows, &highs}, outside);
}

u32 WordsOf(const BitSet& set) { return (set.get_MaxValue() + kWordBits - 1) / kWordBits; }

// A set keeps its bits as little-endian 64-bit words, which its byte array is.
const u64* WordsIn(const BitSet& set) { return reinterpret_cast<const u64*>(set.get_Bytes()); }
u64* WordsIn(BitSet& set) { return reinterpret_cast<u64*>(set.get_Bytes()); }

}  // namespace

I_LogicalFile* IntegerDataFile(I_FieldEx& field) {
    if (field.get_IsMethod()) return nullptr;
    switch (field.get_Type()) {
        case kTypeByte:
        case kTypeShort:
        case kTypeUShort:
        case kTypeMedium:
        case kTypeUMedium:
        case kTypeLong:
        case kTypeULong:
        case kTypeLLong:
        case kTypeULLong:
            break;
        default:
            return nullptr;
    }
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    auto* own = FldStorage::Of(storage.get());
    return own != nullptr ? own->get_DataFileObject() : nullptr;
}

smart_ptr<BitSet> ScanIntegers(I_LogicalFile& file, VALUE_TYPE type, const BitSet& records, const BitSet* nulls,
                               const std::vector<IntegerInterval>& intervals, bool outside, u32 size) {
    smart_ptr<BitSet> result = make_counted<BitSet>(size);
    if (intervals.empty() && !outside) return nullptr;
    const u32 words = std::min(WordsOf(records), WordsOf(*result));
    const u64* in = WordsIn(records);
    const u64* nullBits = nulls != nullptr ? WordsIn(*nulls) : nullptr;
    const u32 nullWords = nulls != nullptr ? WordsOf(*nulls) : 0;
    u64* out = WordsIn(*result);
    if (intervals.empty()) {
        // Nothing lies inside: every record that is not NULL lies outside.
        for (u32 w = 0; w < words; ++w) out[w] = in[w] & (w < nullWords ? ~nullBits[w] : ~u64(0));
    } else {
        switch (type) {
            case kTypeByte:
                ScanAs<u8>(file, in, nullBits, nullWords, out, words, intervals, outside);
                break;
            case kTypeShort:
                ScanAs<i16>(file, in, nullBits, nullWords, out, words, intervals, outside);
                break;
            case kTypeUShort:
                ScanAs<u16>(file, in, nullBits, nullWords, out, words, intervals, outside);
                break;
            case kTypeMedium:
            case kTypeLong:
                ScanAs<i32>(file, in, nullBits, nullWords, out, words, intervals, outside);
                break;
            case kTypeUMedium:
            case kTypeULong:
                ScanAs<u32>(file, in, nullBits, nullWords, out, words, intervals, outside);
                break;
            case kTypeLLong:
                ScanAs<i64>(file, in, nullBits, nullWords, out, words, intervals, outside);
                break;
            case kTypeULLong:
                ScanAs<u64>(file, in, nullBits, nullWords, out, words, intervals, outside);
                break;
            default:
                return nullptr;
        }
    }
    // The records beyond the result's last slot were never written; the tail stays clear.
    if (size % kWordBits != 0 && words == WordsOf(*result) && words > 0)
        out[words - 1] &= (u64(1) << (size % kWordBits)) - 1;
    return result->get_IsEmpty() ? nullptr : result;
}

}  // namespace kor
