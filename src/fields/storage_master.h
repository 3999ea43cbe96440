#pragma once

#include "kor/storages.h"
#include "kshared/values/value.h"

namespace kor {

class FldStorage;

// The slot policies of the data file. The slot of RecID r is the S bytes from (r - 1) × S,
// S being the storage size of the value moved:
//
//   policyFileYes       the value's S bytes, numbers in the file's byte order
//   policyFileYes_Len2  [u16 length, low byte first][S - 2 bytes of which `length` are the value]
//   policyFileYes_Str   the text's S bytes, ended by its first zero; never swapped
//   policyFileNo        nothing stored
struct policyFileYes {
    static void Read(I_FldStorage& storage, RecID rec, u32 size, I_Value& value);
    static void Write(I_FldStorage& storage, RecID rec, u32 size, I_Value& value);
};
struct policyFileYes_Len2 {
    static void Read(I_FldStorage& storage, RecID rec, u32 size, I_Value& value);
    static void Write(I_FldStorage& storage, RecID rec, u32 size, I_Value& value);
};
struct policyFileYes_Str {
    static void Read(I_FldStorage& storage, RecID rec, u32 size, I_Value& value);
    static void Write(I_FldStorage& storage, RecID rec, u32 size, I_Value& value);
};
struct policyFileNo {
    static void Read(I_FldStorage&, RecID, u32, I_Value&) {}
    static void Write(I_FldStorage&, RecID, u32, I_Value&) {}
};

// NULL in the NULL-bit file, or not kept at all.
struct policyNullYes {
    static bool IsNull(I_FldStorage& storage, RecID rec);
    static void SetNull(I_FldStorage& storage, RecID rec, bool isNull);
    static smart_ptr<BitSet> GetNullRecords(I_FldStorage& storage);
};
struct policyNullNo {
    static bool IsNull(I_FldStorage&, RecID) { return false; }
    static void SetNull(I_FldStorage&, RecID, bool) {}
    static smart_ptr<BitSet> GetNullRecords(I_FldStorage&) { return nullptr; }
};

// Whether the values come from the files or from the field's formula.
struct policyMethodNo {
    static constexpr bool kComputes = false;
    static void Read(FldStorage*, RecID, const smart_ptr<I_Value>&) {}
};
struct policyMethodYes {
    static constexpr bool kComputes = true;
    // Leaves the value as it is when the storage holds no formula.
    static void Read(FldStorage* storage, RecID rec, const smart_ptr<I_Value>& value);
};

// Moves one record's value between a value object and the files of a field storage, by three
// policies fixed when the master is made. It borrows the storage: the field keeps both.
template <class FilePolicy, class NullPolicy, class MethodPolicy>
class FldStorageMaster_T final : public Unknown_Imp<I_FldStorageMaster> {
public:
    explicit FldStorageMaster_T(I_FldStorage* storage);

    u32 ReadValue(RecID rec, const smart_ptr<I_Value>& value) override {
        I_Value& into = *value;
        if constexpr (MethodPolicy::kComputes) {
            MethodPolicy::Read(mMethodStorage, rec, value);
            return into.get_Length();
        } else {
            const u32 size = into.get_StorageSize();
            if (NullPolicy::IsNull(*mStorage, rec)) {
                into.put_IsNull(true);
                return size;
            }
            into.put_IsNull(false);
            FilePolicy::Read(*mStorage, rec, size, into);
            return size;
        }
    }

    u32 WriteValue(RecID rec, const smart_ptr<I_Value>& value) override {
        I_Value& from = *value;
        const u32 size = from.get_StorageSize();
        if constexpr (!MethodPolicy::kComputes) {
            NullPolicy::SetNull(*mStorage, rec, from.get_IsNull());
            FilePolicy::Write(*mStorage, rec, size, from);
        }
        return size;
    }

    smart_ptr<BitSet> get_NullRecords() override { return NullPolicy::GetNullRecords(*mStorage); }

private:
    I_FldStorage* mStorage;
    FldStorage* mMethodStorage = nullptr;
};

// The master for a field of `type`, or null when such a field keeps its values itself (BLOB,
// Text and Picture NULL states, Boolean bits) or has no values to keep.
smart_ptr<I_FldStorageMaster> CreateFldStorageMaster(VALUE_TYPE type, bool nullable, bool method,
                                                     const smart_ptr<I_FldStorage>& storage);

}  // namespace kor
