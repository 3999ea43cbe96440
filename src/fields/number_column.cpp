#include "fields/number_column.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

#include "fields/fld_storage.h"
#include "fields/integer_scan.h"
#include "index/maps/map_set.h"
#include "kshared/values/value_support.h"
#include "storage/bit_file.h"
#include "storage/cache.h"
#include "storage/logical_file.h"

namespace kor {

namespace {

// Reads `count` slots of `Raw` from slot `first` on and widens them into `out`.
template <class Raw, class T>
void ReadAs(I_LogicalFile& file, u32 first, u32 count, T* out) {
    static_assert(sizeof(Raw) <= sizeof(T));
    // The raw bytes go into the front of `out`, which is at least as wide, and are widened from
    // the back so that no slot is overwritten before it is read.
    u8* bytes = reinterpret_cast<u8*>(out);
    const u64 at = u64(first) * sizeof(Raw);
    const u64 length = file.get_Length();
    const u32 wanted = count * u32(sizeof(Raw));
    const u32 have = at >= length ? 0 : u32(std::min<u64>(wanted, length - at));
    const u32 got = have != 0 ? file.Read(bytes, at, have) : 0;
    if (got < wanted) std::memset(bytes + got, 0, wanted - got);
    if (file.get_IsSwapped()) {
        for (u32 i = count; i-- > 0;)
            out[i] = static_cast<T>(values::LoadImage<Raw>(bytes + size_t(i) * sizeof(Raw), true));
        return;
    }
    if constexpr (sizeof(Raw) == sizeof(T) && std::is_same_v<Raw, T>) {
        return;
    } else {
        // Widened from the back, a block at a time through a copy, so that the loop over a block
        // reads and writes apart and runs on whole registers.
        constexpr u32 kBlock = 256;
        Raw block[kBlock];
        for (u32 end = count; end > 0;) {
            const u32 begin = end > kBlock ? end - kBlock : 0;
            const u32 n = end - begin;
            std::memcpy(block, bytes + size_t(begin) * sizeof(Raw), size_t(n) * sizeof(Raw));
            T* to = out + begin;
            if (n == kBlock)
                for (u32 i = 0; i < kBlock; ++i) to[i] = static_cast<T>(block[i]);
            else
                for (u32 i = 0; i < n; ++i) to[i] = static_cast<T>(block[i]);
            end = begin;
        }
    }
}

// The sum and count of the values a walk visits, each widened to `T` as the walk widens it.
template <class T>
struct IntegerSum {
    void operator()(u32, RecID, T value) {
        sum += static_cast<WideInt>(value);
        ++count;
    }
    // A whole word of values: those of at most 4 bytes add up in 64 bits, where 64 of them
    // cannot overflow, and the loop runs on whole registers.
    template <class Raw>
    void Word(const Raw* values) {
        if constexpr (std::is_integral_v<Raw> && sizeof(Raw) <= 4 && std::is_signed_v<Raw> == std::is_signed_v<T>) {
            T part = 0;
            for (u32 i = 0; i < 64; ++i) part += values[i];
            sum += static_cast<WideInt>(part);
            count += 64;
        } else {
            for (u32 i = 0; i < 64; ++i) (*this)(0, 0, static_cast<T>(values[i]));
        }
    }

    WideInt sum = 0;
    u64 count = 0;
};

// The data file of a field kept in the engine's own storage; none for a calculated field.
I_LogicalFile* OwnDataFile(I_FieldEx& field) {
    if (field.get_IsMethod()) return nullptr;
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    auto* own = FldStorage::Of(storage.get());
    return own != nullptr ? own->get_DataFileObject() : nullptr;
}

}  // namespace

std::optional<NumberColumn> NumberColumn::Of(I_FieldEx& field) { return OfNumbers(field, ENulls::kCopy); }

std::optional<NumberColumn> NumberColumn::OfFewRecords(I_FieldEx& field) { return OfNumbers(field, ENulls::kFromFile); }

std::optional<NumberColumn> NumberColumn::OfNumbers(I_FieldEx& field, ENulls nulls) {
    const VALUE_TYPE type = field.get_Type();
    EKind kind = EKind::kSigned;
    switch (type) {
        case kTypeByte:
        case kTypeShort:
        case kTypeMedium:
        case kTypeLong:
        case kTypeLLong:
            break;
        case kTypeUShort:
        case kTypeUMedium:
        case kTypeULong:
        case kTypeULLong:
            kind = EKind::kUnsigned;
            break;
        case kTypeFloat:
        case kTypeDouble:
            kind = EKind::kReal;
            break;
        default:
            return std::nullopt;
    }
    // Integers share the road of the integer scans; reals sit in the same kind of slots.
    return Make(field, kind == EKind::kReal ? OwnDataFile(field) : IntegerDataFile(field), kind, nulls);
}

std::optional<NumberColumn> NumberColumn::OfPointers(I_FieldEx& field) {
    if (field.get_Type() != kTypeObjectPtr) return std::nullopt;
    return Make(field, OwnDataFile(field), EKind::kUnsigned, ENulls::kCopy);
}

std::optional<NumberColumn> NumberColumn::Make(I_FieldEx& field, I_LogicalFile* file, EKind kind, ENulls nulls) {
    if (file == nullptr) return std::nullopt;
    smart_ptr<BitSet> copy;
    FileOfBits* bits = nullptr;
    if (field.get_Nullable()) {
        if (nulls == ENulls::kFromFile) {
            const smart_ptr<I_FldStorage> storage = field.get_Storage();
            auto* own = FldStorage::Of(storage.get());
            bits = own != nullptr ? own->get_NullFileObject() : nullptr;
            // NULLs that the file cannot tell are left to the field's own reads.
            if (bits == nullptr) return std::nullopt;
        } else {
            copy = field.FindNulls(nullptr);
            if (copy && copy->get_IsEmpty()) copy = nullptr;
        }
    }
    return NumberColumn(*file, field.get_Type(), kind, std::move(copy), bits);
}

NumberColumn::PageReader::PageReader(const NumberColumn& column)
    : mColumn(column), mLength(column.mFile->get_Length()) {
    static_assert(kPageBytes == kPageSize);
    // The pages of a file in the other byte order are read through the copy, which turns the
    // numbers round.
    if (!column.mFile->get_IsSwapped()) mIterator = column.mFile->get_Iterator();
}

NumberColumn::PageReader::~PageReader() {
    if (mLocked) mIterator->UnlockPage();
}

const u8* NumberColumn::PageReader::Bytes(u32 page) {
    I_LogicalFile& file = *mColumn.mFile;
    const u64 at = u64(page) * kPageBytes;
    const u64 length = mLength;
    if (mIterator && at + kPageBytes <= length) {
        // The page lent before is let go first, so that even a cache of one page serves.
        if (mLocked) {
            mIterator->UnlockPage();
            mLocked = false;
        }
        mIterator->put_Pos(at);
        const PageHandle handle = mIterator->LockPage(kPageBytes, true);
        mLocked = true;
        if (handle.get_Size() >= kPageBytes) return handle.get_Start();
        // The iterator lends no pages, or none whole.
        mIterator->UnlockPage();
        mLocked = false;
        mIterator = nullptr;
    }
    const u32 have = at >= length ? 0 : u32(std::min<u64>(kPageBytes, length - at));
    const u32 got = have != 0 ? file.Read(mCopy, at, have) : 0;
    std::memset(mCopy + got, 0, kPageBytes - got);
    if (file.get_IsSwapped()) {
        const u32 size = mColumn.SlotSize();
        for (u32 slot = 0; slot < kPageBytes; slot += size) values::ReverseBytes(mCopy + slot, size);
    }
    return mCopy;
}

const u8* NumberColumn::PageReader::Ahead(u32 page) const {
    return mIterator ? mIterator->get_AheadBytes(u64(page) * kPageBytes) : nullptr;
}

void NumberColumn::SumIntegers(const BitSet& records, WideInt& sum, u64& count) const {
    assert(mKind != EKind::kReal);
    const auto add = [&]<class T>(IntegerSum<T> totals) {
        Walk<T>(records, totals);
        sum = totals.sum;
        count = totals.count;
    };
    if (mKind == EKind::kSigned)
        add(IntegerSum<i64>());
    else
        add(IntegerSum<u64>());
}

bool NumberColumn::IsNull(RecID rec) const {
    if (mNullBits != nullptr) return mNullBits->TestBit(rec);
    return mNulls && mNulls->Include(rec);
}

template <class T, class Flags>
void NumberColumn::Read(std::span<const RecID> recs, std::vector<T>& values, Flags& isNull) const {
    values.resize(recs.size());
    isNull.assign(recs.size(), false);
    const bool mayBeNull = mNulls || mNullBits != nullptr;
    size_t i = 0;
    while (i < recs.size()) {
        if (recs[i] == 0) {
            values[i] = 0;
            isNull[i++] = true;
            continue;
        }
        // The longest run of consecutive records from here, read straight into place.
        size_t end = i + 1;
        while (end < recs.size() && end - i < kNumberRunRecords && recs[end] == recs[end - 1] + 1) ++end;
        ReadRun(recs[i] - 1, static_cast<u32>(end - i), values.data() + i);
        if (mayBeNull)
            for (size_t at = i; at < end; ++at)
                if (IsNull(recs[at])) {
                    values[at] = 0;
                    isNull[at] = true;
                }
        i = end;
    }
}

u32 NumberColumn::SlotSize() const noexcept {
    switch (mType) {
        case kTypeByte:
            return 1;
        case kTypeShort:
        case kTypeUShort:
            return 2;
        case kTypeLLong:
        case kTypeULLong:
        case kTypeDouble:
            return 8;
        default:
            return 4;
    }
}

bool NumberColumn::Covers(RecID last) const { return u64(last) * SlotSize() <= mFile->get_Length(); }

u32 NumberColumn::get_SlotCount() const { return u32(std::min<u64>(mFile->get_Length() / SlotSize(), ~u32(0))); }

template <class T>
void NumberColumn::ReadRange(RecID first, u32 count, T* values, u8* isNull) const {
    assert(first != 0 && first - 1 + u64(count) <= get_SlotCount());
    ReadRun(first - 1, count, values);
    if (mNullBits == nullptr && !mNulls) {
        std::memset(isNull, 0, count);
        return;
    }
    for (u32 k = 0; k < count; ++k) {
        isNull[k] = IsNull(first + k) ? 1 : 0;
        if (isNull[k] != 0) values[k] = 0;
    }
}

template void NumberColumn::ReadRange<i64>(RecID, u32, i64*, u8*) const;
template void NumberColumn::ReadRange<u64>(RecID, u32, u64*, u8*) const;
template void NumberColumn::ReadRange<double>(RecID, u32, double*, u8*) const;

template <class T>
void NumberColumn::ReadScattered(std::span<const RecID> recs, T* values, u8* isNull) const {
    const u32 count = static_cast<u32>(recs.size());
    if (count == 0) return;
    // (RecID, place in `recs`) pairs, put in RecID order by the sorters' linear sort.
    const smart_ptr<MapSet> order(new MapSet(count));
    MapSet::Pair* pairs = order->get_Pairs();
    for (u32 i = 0; i < count; ++i) pairs[i] = {recs[i], i};
    order->SortByKey(kSortAscending);
    std::vector<T> run(std::min<u32>(count * kNearSlots, kNumberRunRecords));
    u32 i = 0;
    while (i < count) {
        const RecID first = pairs[i].key;
        if (first == 0) {
            values[pairs[i].recID] = 0;
            isNull[pairs[i++].recID] = 1;
            continue;
        }
        // The stretch of slots from `first` to the last record near enough to the one before.
        u32 end = i + 1;
        while (end < count && pairs[end].key - pairs[end - 1].key <= kNearSlots && pairs[end].key - first < run.size())
            ++end;
        ReadRun(first - 1, pairs[end - 1].key - first + 1, run.data());
        for (; i < end; ++i) {
            const RecID rec = pairs[i].key;
            const u32 at = pairs[i].recID;
            const bool null = IsNull(rec);
            values[at] = null ? T(0) : run[rec - first];
            isNull[at] = null ? 1 : 0;
        }
    }
}

template <class T, class Raw>
void NumberColumn::ReadAllPages(u32 last, T* values) const {
    constexpr u32 kLine = 64;  // bytes the processor fetches at once
    constexpr u32 kPageSlots = PageReader::kPageBytes / sizeof(Raw);
    constexpr u32 kLineSlots = kLine / sizeof(Raw);
    PageReader pages(*this);
    const u32 depth = pages.get_Depth();
    for (u32 first = 0, page = 0; first < last; first += kPageSlots, ++page) {
        const Raw* slots = reinterpret_cast<const Raw*>(pages.Bytes(page));
        // The page `depth` ahead is asked for a line for each line copied, so that its fetches
        // from memory spread over the copy of this one.
        const u8* ahead = pages.Ahead(page + depth);
        T* to = values + first;
        const u32 count = std::min(kPageSlots, last - first);
        u32 i = 0;
        if (ahead != nullptr)
            for (u32 line = 0; i + kLineSlots <= count; i += kLineSlots, line += kLine) {
                __builtin_prefetch(ahead + line);
                for (u32 k = 0; k < kLineSlots; ++k) to[i + k] = static_cast<T>(slots[i + k]);
            }
        for (; i < count; ++i) to[i] = static_cast<T>(slots[i]);
    }
}

template <class T>
void NumberColumn::ReadAll(u32 last, std::vector<T>& values, std::vector<u8>& isNull) const {
    values.resize(last);
    isNull.assign(last, 0);
    // 32 bits take only the integers of slots of at most 4 bytes.
    constexpr bool kWide = sizeof(T) >= 8;
    switch (mType) {
        case kTypeMedium:
        case kTypeLong:
            ReadAllPages<T, i32>(last, values.data());
            break;
        case kTypeUMedium:
        case kTypeULong:
        case kTypeObjectPtr:
            ReadAllPages<T, u32>(last, values.data());
            break;
        case kTypeLLong:
            if constexpr (kWide) ReadAllPages<T, i64>(last, values.data());
            break;
        case kTypeULLong:
            if constexpr (kWide) ReadAllPages<T, u64>(last, values.data());
            break;
        case kTypeDouble:
            if constexpr (kWide) ReadAllPages<T, double>(last, values.data());
            break;
        default:
            for (u32 first = 0; first < last; first += kNumberRunRecords)
                ReadRun(first, std::min(kNumberRunRecords, last - first), values.data() + first);
    }
    if (mNulls) {
        mNulls->ForEach_1_Bit([&](RecID rec) {
            if (rec <= last) isNull[rec - 1] = 1;
        });
    } else if (mNullBits != nullptr) {
        for (RecID rec = 1; rec <= last; ++rec) isNull[rec - 1] = mNullBits->TestBit(rec) ? 1 : 0;
    }
}

template <class T>
void NumberColumn::ReadRun(u32 first, u32 count, T* out) const {
    // 32 bits take only the integers of slots of at most 4 bytes.
    constexpr bool kWide = sizeof(T) >= 8;
    assert(kWide || (SlotSize() <= 4 && mKind != EKind::kReal));
    switch (mType) {
        case kTypeByte:
            return ReadAs<u8>(*mFile, first, count, out);
        case kTypeShort:
            return ReadAs<i16>(*mFile, first, count, out);
        case kTypeUShort:
            return ReadAs<u16>(*mFile, first, count, out);
        case kTypeMedium:
        case kTypeLong:
            return ReadAs<i32>(*mFile, first, count, out);
        case kTypeUMedium:
        case kTypeULong:
        case kTypeObjectPtr:
            return ReadAs<u32>(*mFile, first, count, out);
        case kTypeLLong:
            if constexpr (kWide) return ReadAs<i64>(*mFile, first, count, out);
            break;
        case kTypeULLong:
            if constexpr (kWide) return ReadAs<u64>(*mFile, first, count, out);
            break;
        case kTypeFloat:
            if constexpr (kWide) return ReadAs<float>(*mFile, first, count, out);
            break;
        case kTypeDouble:
            if constexpr (kWide) return ReadAs<double>(*mFile, first, count, out);
            break;
        default:
            break;
    }
    std::memset(out, 0, size_t(count) * sizeof(T));
}

template void NumberColumn::ReadRun<i64>(u32, u32, i64*) const;
template void NumberColumn::ReadRun<u64>(u32, u32, u64*) const;
template void NumberColumn::ReadRun<double>(u32, u32, double*) const;
template void NumberColumn::ReadRun<WideInt>(u32, u32, WideInt*) const;
template void NumberColumn::Read<WideInt, std::vector<bool>>(std::span<const RecID>, std::vector<WideInt>&,
                                                             std::vector<bool>&) const;
template void NumberColumn::Read<u64, std::vector<u8>>(std::span<const RecID>, std::vector<u64>&,
                                                       std::vector<u8>&) const;
template void NumberColumn::ReadAll<u64>(u32, std::vector<u64>&, std::vector<u8>&) const;
template void NumberColumn::ReadAll<u32>(u32, std::vector<u32>&, std::vector<u8>&) const;
template void NumberColumn::ReadAll<double>(u32, std::vector<double>&, std::vector<u8>&) const;
template void NumberColumn::ReadScattered<WideInt>(std::span<const RecID>, WideInt*, u8*) const;
template void NumberColumn::ReadScattered<u64>(std::span<const RecID>, u64*, u8*) const;
template void NumberColumn::ReadScattered<double>(std::span<const RecID>, double*, u8*) const;

}  // namespace kor
