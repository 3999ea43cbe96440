#pragma once

#include "fields/fld_storage.h"
#include "kor/storages.h"
#include "kshared/values/value.h"

namespace kor {

// The storage a master works on. The engine's own storages are reached through their members,
// without a counted copy for every record; any other `I_FldStorage` through its getters. Both
// fetch the file objects anew on each use, as closing or reshaping a field replaces them; the
// storage keeps them while they are open and the master borrows them.
struct MasterStorage {
    explicit MasterStorage(I_FldStorage* storage);
    // One of the engine's own, known as such: no cast to find out.
    explicit MasterStorage(FldStorage* storage) : storage(storage), own(storage) {}

    I_LogicalFile* get_DataFile() const {
        return own != nullptr ? own->get_DataFileObject() : storage->get_DataFile().get();
    }
    FileOfBits* get_NullFile() const {
        return own != nullptr ? own->get_NullFileObject() : storage->get_NullFile().get();
    }

    I_FldStorage* storage;
    FldStorage* own;  // null for a storage of another kind
};

// The slot policies of the data file. The slot of RecID r is the S bytes from (r - 1) × S,
// S being the storage size of the value moved:
//
//   policyFileYes       the value's S bytes, numbers in the file's byte order
//   policyFileYes_Len2  [u16 length, low byte first][`length` bytes of the value][zeros to S]
//   policyFileYes_Str   the text's S bytes, ended by its first zero; never swapped
//   policyFileNo        nothing stored
struct policyFileYes {
    static void Read(const MasterStorage& storage, RecID rec, u32 size, I_Value& value);
    static void Write(const MasterStorage& storage, RecID rec, u32 size, I_Value& value);
};
struct policyFileYes_Len2 {
    static void Read(const MasterStorage& storage, RecID rec, u32 size, I_Value& value);
    static void Write(const MasterStorage& storage, RecID rec, u32 size, I_Value& value);
};
struct policyFileYes_Str {
    static void Read(const MasterStorage& storage, RecID rec, u32 size, I_Value& value);
    static void Write(const MasterStorage& storage, RecID rec, u32 size, I_Value& value);
};
struct policyFileNo {
    static void Read(const MasterStorage&, RecID, u32, I_Value&) {}
    static void Write(const MasterStorage&, RecID, u32, I_Value&) {}
};

// NULL in the NULL-bit file, or not kept at all.
struct policyNullYes {
    static bool IsNull(const MasterStorage& storage, RecID rec);
    // Every record's write passes here: the bit is mostly in the byte the file keeps.
    static void SetNull(const MasterStorage& storage, RecID rec, bool isNull) {
        FileOfBits* bits = storage.get_NullFile();
        if (bits == nullptr || rec == 0) ThrowCannotSetNull(bits == nullptr);
        bits->put_Bit(rec, isNull);
    }
    [[noreturn]] static void ThrowCannotSetNull(bool withoutFile);
    static smart_ptr<BitSet> GetNullRecords(const MasterStorage& storage);
};
struct policyNullNo {
    static bool IsNull(const MasterStorage&, RecID) { return false; }
    static void SetNull(const MasterStorage&, RecID, bool) {}
    static smart_ptr<BitSet> GetNullRecords(const MasterStorage&) { return nullptr; }
};

// Whether the values come from the files or from the field's formula.
struct policyMethodNo {
    static constexpr bool kComputes = false;
    static void Read(const MasterStorage&, RecID, const smart_ptr<I_Value>&) {}
};
struct policyMethodYes {
    static constexpr bool kComputes = true;
    // Leaves the value as it is when the storage holds no formula.
    static void Read(const MasterStorage& storage, RecID rec, const smart_ptr<I_Value>& value);
};

// Moves one record's value between a value object and the files of a field storage, by three
// policies fixed when the master is made. It borrows the storage: the field keeps both.
template <class FilePolicy, class NullPolicy, class MethodPolicy>
class FldStorageMaster_T final : public Unknown_Imp<I_FldStorageMaster> {
public:
    explicit FldStorageMaster_T(I_FldStorage* storage) : mStorage(storage) {}

    u32 ReadValue(RecID rec, const smart_ptr<I_Value>& value) override {
        I_Value& into = *value;
        if constexpr (MethodPolicy::kComputes) {
            MethodPolicy::Read(mStorage, rec, value);
            return into.get_Length();
        } else {
            const u32 size = into.get_StorageSize();
            if (NullPolicy::IsNull(mStorage, rec)) {
                into.put_IsNull(true);
                return size;
            }
            into.put_IsNull(false);
            FilePolicy::Read(mStorage, rec, size, into);
            return size;
        }
    }

    u32 WriteValue(RecID rec, const smart_ptr<I_Value>& value) override {
        I_Value& from = *value;
        const u32 size = from.get_StorageSize();
        if constexpr (!MethodPolicy::kComputes) {
            if (mStorage.own != nullptr) mStorage.own->NoteChange();
            NullPolicy::SetNull(mStorage, rec, from.get_IsNull());
            FilePolicy::Write(mStorage, rec, size, from);
        }
        return size;
    }

    smart_ptr<BitSet> get_NullRecords() override { return NullPolicy::GetNullRecords(mStorage); }

private:
    MasterStorage mStorage;
};

// The master for a field of `type`, or null when such a field keeps its values itself (BLOB,
// Text and Picture NULL states, Boolean bits) or has no values to keep.
smart_ptr<I_FldStorageMaster> CreateFldStorageMaster(VALUE_TYPE type, bool nullable, bool method,
                                                     const smart_ptr<I_FldStorage>& storage);

}  // namespace kor
