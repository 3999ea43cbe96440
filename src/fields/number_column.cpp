#include "fields/number_column.h"

#include <algorithm>
#include <cstring>

#include "fields/fld_storage.h"
#include "fields/integer_scan.h"
#include "kshared/values/value_support.h"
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
    const bool swap = file.get_IsSwapped();
    for (u32 i = count; i-- > 0;)
        out[i] = static_cast<T>(values::LoadImage<Raw>(bytes + size_t(i) * sizeof(Raw), swap));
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
