#include "fields/number_column.h"

#include <cstring>
#include <type_traits>

#include "fields/fld_storage.h"
#include "fields/integer_scan.h"
#include "storage/logical_file.h"

namespace kor {

namespace {

template <class Raw>
Raw Swapped(Raw value) noexcept {
    if constexpr (sizeof(Raw) == 1) {
        return value;
    } else {
        using U = std::conditional_t<sizeof(Raw) == 2, u16, std::conditional_t<sizeof(Raw) == 4, u32, u64>>;
        U bits;
        std::memcpy(&bits, &value, sizeof bits);
        if constexpr (sizeof(Raw) == 2) bits = __builtin_bswap16(bits);
        if constexpr (sizeof(Raw) == 4) bits = __builtin_bswap32(bits);
        if constexpr (sizeof(Raw) == 8) bits = __builtin_bswap64(bits);
        std::memcpy(&value, &bits, sizeof bits);
        return value;
    }
}

// Reads `count` slots of `Raw` from slot `first` on and widens them into `out`.
template <class Raw, class T>
void ReadAs(I_LogicalFile& file, u32 first, u32 count, T* out) {
    static_assert(sizeof(Raw) <= sizeof(T));
    // The raw bytes go into the front of `out`, which is at least as wide, and are widened from
    // the back so that no slot is overwritten before it is read.
    Raw* raw = reinterpret_cast<Raw*>(out);
    const u64 at = u64(first) * sizeof(Raw);
    const u64 length = file.get_Length();
    const u32 wanted = count * u32(sizeof(Raw));
    const u32 have = at >= length ? 0 : u32(std::min<u64>(wanted, length - at));
    const u32 got = have != 0 ? file.Read(raw, at, have) : 0;
    if (got < wanted) std::memset(reinterpret_cast<u8*>(raw) + got, 0, wanted - got);
    const bool swap = file.get_IsSwapped();
    for (u32 i = count; i-- > 0;) {
        Raw value;
        std::memcpy(&value, reinterpret_cast<const u8*>(raw) + size_t(i) * sizeof(Raw), sizeof value);
        if (swap) value = Swapped(value);
        out[i] = static_cast<T>(value);
    }
}

}  // namespace

std::optional<NumberColumn> NumberColumn::Of(I_FieldEx& field) {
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
    I_LogicalFile* file = nullptr;
    if (kind == EKind::kReal) {
        if (field.get_IsMethod()) return std::nullopt;
        const smart_ptr<I_FldStorage> storage = field.get_Storage();
        auto* own = dynamic_cast<FldStorage*>(storage.get());
        file = own != nullptr ? own->get_DataFileObject() : nullptr;
    } else {
        file = IntegerDataFile(field);
    }
    if (file == nullptr) return std::nullopt;
    smart_ptr<BitSet> nulls;
    if (field.get_Nullable()) {
        nulls = field.FindNulls(nullptr);
        if (nulls && nulls->get_IsEmpty()) nulls = nullptr;
    }
    return NumberColumn(*file, type, kind, std::move(nulls));
}

template <class T>
void NumberColumn::ReadRun(u32 first, u32 count, T* out) const {
    switch (mType) {
        case kTypeByte:
            ReadAs<u8>(*mFile, first, count, out);
            return;
        case kTypeShort:
            ReadAs<i16>(*mFile, first, count, out);
            return;
        case kTypeUShort:
            ReadAs<u16>(*mFile, first, count, out);
            return;
        case kTypeMedium:
        case kTypeLong:
            ReadAs<i32>(*mFile, first, count, out);
            return;
        case kTypeUMedium:
        case kTypeULong:
            ReadAs<u32>(*mFile, first, count, out);
            return;
        case kTypeLLong:
            ReadAs<i64>(*mFile, first, count, out);
            return;
        case kTypeULLong:
            ReadAs<u64>(*mFile, first, count, out);
            return;
        case kTypeFloat:
            ReadAs<float>(*mFile, first, count, out);
            return;
        case kTypeDouble:
            ReadAs<double>(*mFile, first, count, out);
            return;
        default:
            std::memset(out, 0, size_t(count) * sizeof(T));
            return;
    }
}

template void NumberColumn::ReadRun<i64>(u32, u32, i64*) const;
template void NumberColumn::ReadRun<u64>(u32, u32, u64*) const;
template void NumberColumn::ReadRun<double>(u32, u32, double*) const;

}  // namespace kor
