#include "fields/integer_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "fields/fld_storage.h"
#include "fields/value_writes.h"
#include "kor/enode.h"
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

// Calls `walk` with the test of `intervals` over values of `T`.
template <class T, class WalkWith>
void WithTest(const std::vector<IntegerInterval>& intervals, WalkWith walk) {
    if (intervals.size() == 1) {
        using U = std::make_unsigned_t<T>;
        const U low = U(T(intervals[0].low));
        walk(InOne<T>{low, U(U(T(intervals[0].high)) - low)});
        return;
    }
    std::vector<T> lows, highs;
    for (const IntegerInterval& interval : intervals) {
        lows.push_back(T(interval.low));
        highs.push_back(T(interval.high));
    }
    walk(InMany<T>{&lows, &highs});
}

// Calls `scan` with a null pointer of the C type that holds values of `type`; false for a
// type that is no integer.
template <class Scan>
bool WithIntegerType(VALUE_TYPE type, Scan scan) {
    switch (type) {
        case kTypeByte:
            scan(static_cast<u8*>(nullptr));
            return true;
        case kTypeShort:
            scan(static_cast<i16*>(nullptr));
            return true;
        case kTypeUShort:
            scan(static_cast<u16*>(nullptr));
            return true;
        case kTypeMedium:
        case kTypeLong:
            scan(static_cast<i32*>(nullptr));
            return true;
        case kTypeUMedium:
        case kTypeULong:
            scan(static_cast<u32*>(nullptr));
            return true;
        case kTypeLLong:
            scan(static_cast<i64*>(nullptr));
            return true;
        case kTypeULLong:
            scan(static_cast<u64*>(nullptr));
            return true;
        default:
            return false;
    }
}

// What a calculated field's type holds of its formula's 64-bit results, as one unsigned
// comparison: u64(result) - low <= width. A signed result is held in [low, low + width] of the
// signed numbers, which that wrapped difference orders as it orders the unsigned ones.
struct HeldResults {
    u64 low, width;
    bool unsignedResult;    // the result is an unsigned 64-bit number
    const I_Value* target;  // names the type where a result is refused

    HeldResults(const I_Value& value, WideInt min, WideInt max, bool asUnsigned)
        : unsignedResult(asUnsigned), target(&value) {
        const WideInt bottom = asUnsigned ? WideInt(0) : WideInt(INT64_MIN);
        const WideInt top = asUnsigned ? WideInt(UINT64_MAX) : WideInt(INT64_MAX);
        low = u64(std::max(min, bottom));
        width = u64(std::min(max, top)) - low;
    }
    bool HoldsEvery() const noexcept { return width == ~u64(0); }
};

// The formula's number of each record of `records`, tested as it comes: one virtual call chain
// a record, no value object. A number that the field's type cannot hold is refused, as a read
// of the field refuses it; with `kEveryHeld` the type holds every 64-bit result.
template <class T, bool kEveryHeld, class Test>
void WalkCalculated(I_ENode& tree, const u64* records, u64* out, u32 words, Test test, bool outside,
                    const HeldResults& held) {
    const u64 low = held.low, width = held.width;
    for (u32 w = 0; w < words; ++w) {
        const u64 word = records[w];
        if (word == 0) continue;
        u64 hits = 0, nulls = 0;
        const RecID base = w * kWordBits + 1;
        for (u64 left = word; left != 0; left &= left - 1) {
            const int i = std::countr_zero(left);
            const i64 number = tree.get_LLong(base + RecID(i));
            if (tree.IsNull()) {
                nulls |= u64(1) << i;
                continue;
            }
            if (!kEveryHeld && u64(number) - low > width) [[unlikely]]
                RefuseWholeNumber(*held.target, number, number < 0 && held.unsignedResult);
            hits |= u64(test(static_cast<T>(number))) << i;
        }
        out[w] = outside ? word & ~(hits | nulls) : hits;
    }
}

u32 WordsOf(const BitSet& set) { return (set.get_MaxValue() + kWordBits - 1) / kWordBits; }

// A set keeps its bits as little-endian 64-bit words, which its byte array is.
const u64* WordsIn(const BitSet& set) { return reinterpret_cast<const u64*>(set.get_Bytes()); }
u64* WordsIn(BitSet& set) { return reinterpret_cast<u64*>(set.get_Bytes()); }

// The result of `words` written words of `size` slots, or null when it holds no record.
smart_ptr<BitSet> Finished(smart_ptr<BitSet> result, u32 words, u32 size) {
    // The records beyond the result's last slot were never written; the tail stays clear.
    if (size % kWordBits != 0 && words == WordsOf(*result) && words > 0)
        WordsIn(*result)[words - 1] &= (u64(1) << (size % kWordBits)) - 1;
    return result->get_IsEmpty() ? nullptr : result;
}

}  // namespace

bool IsScannedInteger(VALUE_TYPE type) {
    return WithIntegerType(type, [](auto*) {});
}

I_LogicalFile* IntegerDataFile(I_FieldEx& field) {
    if (field.get_IsMethod() || !IsScannedInteger(field.get_Type())) return nullptr;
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
        const bool known = WithIntegerType(type, [&]<class T>(T*) {
            WithTest<T>(intervals,
                        [&](auto test) { Walk<T>(file, in, nullBits, nullWords, out, words, test, outside); });
        });
        if (!known) return nullptr;
    }
    return Finished(std::move(result), words, size);
}

smart_ptr<BitSet> ScanCalculatedIntegers(I_ENode& tree, const I_Value& value, const BitSet& records,
                                         const std::vector<IntegerInterval>& intervals, bool outside, u32 size) {
    if (intervals.empty() && !outside) return nullptr;
    const VALUE_TYPE type = value.get_Type();
    WideInt min = 0, max = 0;
    if (!IntegerLimitsOf(type, min, max)) return nullptr;
    const HeldResults held(value, min, max, GivesUnsigned64(tree));
    smart_ptr<BitSet> result = make_counted<BitSet>(size);
    const u32 words = std::min(WordsOf(records), WordsOf(*result));
    const u64* in = WordsIn(records);
    u64* out = WordsIn(*result);
    const bool known = WithIntegerType(type, [&]<class T>(T*) {
        const auto walk = [&](auto test) {
            // Only a 64-bit type can hold every result.
            if constexpr (sizeof(T) == sizeof(u64))
                if (held.HoldsEvery()) return WalkCalculated<T, true>(tree, in, out, words, test, outside, held);
            WalkCalculated<T, false>(tree, in, out, words, test, outside, held);
        };
        if (intervals.empty())
            walk([](T) { return false; });
        else
            WithTest<T>(intervals, walk);
    });
    if (!known) return nullptr;
    return Finished(std::move(result), words, size);
}

}  // namespace kor
