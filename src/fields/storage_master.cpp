/*
 * Moves one record's value between a value object and the fixed-size slots of a field's data file,
 * with its NULL state in a separate file of bits. Three file policies turn a RecID and a size into
 * a byte position and differ in what they lay down there. The master template calls the NULL
 * policy first and the file policy second, both under the same RecID. The factory at the end picks
 * the policies once, from the type, the nullability and whether a formula computes the field, so
 * no later call tests the type.
 */
#include "fields/storage_master.h"

#include <algorithm>
#include <cassert>

#include "fields/fld_storage.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/table.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_string.h"

namespace kor {

namespace {

// The pointer is borrowed from the storage and serves for one call. A closed file ends in an
// exception here, so the policies need no test of their own.
I_LogicalFile& DataFileOf(const MasterStorage& storage) {
    I_LogicalFile* file = storage.get_DataFile();
    if (file == nullptr) throw xInternalError(err::kInvalidParameter, "A field's data file is not open");
    return *file;
}

// RecIDs count from 1, so record 3 with 4-byte slots starts at byte 8. The number is widened
// before the multiplication: record 3,000,001 with 2,000-byte slots starts at byte 6,000,000,000,
// which 32 bits cannot hold.
u64 SlotOf(RecID rec, u32 size) { return u64(rec - 1) * size; }

// Has to run before SlotOf, whose `rec - 1` names no slot for record 0.
void CheckRecID(RecID rec) {
    if (rec == 0) throw xInternalError(err::kInvalidParameter, "RecID 0 given to a field's storage master");
}

// Reverses a number's bytes for a file of the other byte order, and back when it ends.
class SwappedForFile {
public:
    // The caller's own value is reversed in place, so until the destructor runs it holds a number
    // that must not be used.
    SwappedForFile(I_Value& value, bool swap) : mValue(value), mSwap(swap) {
        if (mSwap) mValue.SwapBytes();
    }
    // Reversing twice restores the number, and as a destructor this also happens when the write
    // throws.
    ~SwappedForFile() {
        if (mSwap) mValue.SwapBytes();
    }
    // A copy would reverse the value once more when it ends and leave the caller with swapped
    // bytes.
    SwappedForFile(const SwappedForFile&) = delete;
    SwappedForFile& operator=(const SwappedForFile&) = delete;

private:
    I_Value& mValue;
    bool mSwap;
};

}  // namespace

MasterStorage::MasterStorage(I_FldStorage* storage) : storage(storage), own(FldStorage::Of(storage)) {}

void policyFileYes::Read(const MasterStorage& storage, RecID rec, u32 size, I_Value& value) {
    CheckRecID(rec);
    I_LogicalFile& file = DataFileOf(storage);
    file.Read(value.begin(), SlotOf(rec, size), size);
    if (file.get_IsSwapped()) value.SwapBytes();
}

void policyFileYes::Write(const MasterStorage& storage, RecID rec, u32 size, I_Value& value) {
    // A value without storage size has no slot, so neither the RecID nor an open file is asked
    // for.
    if (size == 0) return;
    CheckRecID(rec);
    I_LogicalFile& file = DataFileOf(storage);
    SwappedForFile swapped(value, file.get_IsSwapped());
    file.Write(value.begin(), SlotOf(rec, size), size);
}

void policyFileYes_Len2::Read(const MasterStorage& storage, RecID rec, u32 size, I_Value& value) {
    CheckRecID(rec);
    I_LogicalFile& file = DataFileOf(storage);
    const u64 slot = SlotOf(rec, size);
    u8 prefix[2] = {0, 0};
    file.Read(prefix, slot, 2);
    // Put together byte by byte, the length does not depend on the file's byte order: 0x2C, 0x01
    // gives 300.
    const u32 length = u32(prefix[0]) | u32(prefix[1]) << 8;
    // `size < 2` is tested first because the unsigned `size - 2` would wrap to a huge room. A
    // 10-byte slot accepts lengths up to 8; a stored 9 throws before the value is touched.
    if (size < 2 || length > size - 2) {
        String recText, lengthText;
        recText.addUInt(rec);
        lengthText.addUInt(length);
        throw xInternalError(err::kStoredLengthTooLarge, storage.storage->get_Field()->get_Name(), recText, lengthText);
    }
    value.put_ByteLength(length);
    if (length > 0) file.Read(value.begin(), slot + 2, length);
}

void policyFileYes_Len2::Write(const MasterStorage& storage, RecID rec, u32 size, I_Value& value) {
    if (size == 0) return;
    CheckRecID(rec);
    I_LogicalFile& file = DataFileOf(storage);
    const u64 slot = SlotOf(rec, size);
    // A 10-byte slot has room for 8 bytes, so 12 bytes in use are cut to 8 and the prefix is
    // written as 8, 0.
    const u32 room = size > 2 ? size - 2 : 0;
    // A binary value holds only the bytes in use; the rest of the slot is zeros.
    const u32 length = std::min({value.get_Length(), value.get_ByteLength(), room, u32(0xFFFF)});
    const u8 prefix[2] = {u8(length), u8(length >> 8)};
    file.Write(prefix, slot, 2);
    if (length > 0) file.Write(value.begin(), slot + 2, length);
    // Clears what a longer earlier value left behind: 3 bytes in a 10-byte slot end at offset 5,
    // and the last 5 bytes are filled.
    if (room > length) file.Fill(slot + 2 + length, room - length, false);
}

void policyFileYes_Str::Read(const MasterStorage& storage, RecID rec, u32 size, I_Value& value) {
    CheckRecID(rec);
    DataFileOf(storage).Read(value.begin(), SlotOf(rec, size), size);
    // Every String field's value is a string value; the master is chosen by that type.
    assert(dynamic_cast<Value_string*>(&value) != nullptr);
    // The whole slot was read, so the text's length is unknown until its end is searched for. The
    // assert above checks the cast in debug builds only.
    static_cast<Value_string&>(value).LocateEnd();
}

void policyFileYes_Str::Write(const MasterStorage& storage, RecID rec, u32 size, I_Value& value) {
    if (size == 0) return;
    CheckRecID(rec);
    DataFileOf(storage).Write(value.begin(), SlotOf(rec, size), size);
}

bool policyNullYes::IsNull(const MasterStorage& storage, RecID rec) {
    FileOfBits* bits = storage.get_NullFile();
    // Without a bit file a record reads as not NULL, whereas SetNull throws in the same state.
    return bits != nullptr && bits->TestBit(rec);
}

void policyNullYes::ThrowCannotSetNull(bool withoutFile) {
    if (withoutFile) throw xInternalError(err::kInvalidParameter, "A field's NULL-bit file is not open");
    throw xInternalError(err::kInvalidParameter, "RecID 0 given to a field's storage master");
}

smart_ptr<BitSet> policyNullYes::GetNullRecords(const MasterStorage& storage) {
    FileOfBits* bits = storage.get_NullFile();
    if (bits == nullptr) return nullptr;
    smart_ptr<BitSet> set = bits->ToBitSet();
    if (!set) return nullptr;
    smart_ptr<I_Table> table = storage.storage->get_Field()->get_Table();
    // The table's physical record count becomes the set's upper limit; a field without a table
    // leaves the set as the file made it.
    if (table) set->put_MaxValue(table->get_PhysicalRecordCount());
    return set;
}

void policyMethodYes::Read(const MasterStorage& storage, RecID rec, const smart_ptr<I_Value>& value) {
    if (storage.own == nullptr) return;
    smart_ptr<I_Method> method = storage.own->get_Method();
    if (method) method->CalculateValue(rec, value);
}

// The seven combinations the factory below can make: three slot layouts, each with and without
// NULL bits, and the computed one.
template class FldStorageMaster_T<policyFileYes, policyNullNo, policyMethodNo>;
template class FldStorageMaster_T<policyFileYes_Len2, policyNullNo, policyMethodNo>;
template class FldStorageMaster_T<policyFileYes_Str, policyNullNo, policyMethodNo>;
template class FldStorageMaster_T<policyFileYes, policyNullYes, policyMethodNo>;
template class FldStorageMaster_T<policyFileYes_Len2, policyNullYes, policyMethodNo>;
template class FldStorageMaster_T<policyFileYes_Str, policyNullYes, policyMethodNo>;
template class FldStorageMaster_T<policyFileNo, policyNullNo, policyMethodYes>;

namespace {

enum class SlotKind { kNone, kPlain, kLength2, kText };

// How a type's values sit in the data file; kNone for types without a stored slot of theirs.
SlotKind SlotKindOf(VALUE_TYPE type, bool& nullBitsKept, bool& computable) {
    // Both answers start as true and the cases only lower them. RecID and OID lower neither, so
    // they get no stored master but can have a computed one.
    nullBitsKept = true;
    computable = true;
    switch (type) {
        case kTypeBoolean:
        case kTypeByte:
        case kTypeShort:
        case kTypeUShort:
        case kTypeMedium:
        case kTypeUMedium:
        case kTypeLong:
        case kTypeULong:
        case kTypeLLong:
        case kTypeULLong:
        case kTypeFloat:
        case kTypeDouble:
        case kTypeDate:
        case kTypeTime:
        case kTypeDateTime:
        case kTypeVarChar:
        case kTypeVarBinary:
            return SlotKind::kPlain;
        case kTypeString:
            return SlotKind::kText;
        case kTypeFixedBinary:
            return SlotKind::kLength2;
        case kTypeBLOB:
        case kTypePicture:
            nullBitsKept = false;
            computable = false;
            return SlotKind::kPlain;
        case kTypeText:
            nullBitsKept = false;
            return SlotKind::kPlain;
        case kTypeObjectPtr:
            computable = false;
            return SlotKind::kPlain;
        case kTypeRecID:
        case kTypeOID:
            return SlotKind::kNone;
        default:
            computable = false;
            return SlotKind::kNone;
    }
}

template <class NullPolicy>
smart_ptr<I_FldStorageMaster> MakeStored(SlotKind slot, I_FldStorage* storage) {
    switch (slot) {
        case SlotKind::kPlain:
            return new FldStorageMaster_T<policyFileYes, NullPolicy, policyMethodNo>(storage);
        case SlotKind::kLength2:
            return new FldStorageMaster_T<policyFileYes_Len2, NullPolicy, policyMethodNo>(storage);
        case SlotKind::kText:
            return new FldStorageMaster_T<policyFileYes_Str, NullPolicy, policyMethodNo>(storage);
        case SlotKind::kNone:
            break;
    }
    return nullptr;
}

}  // namespace

smart_ptr<I_FldStorageMaster> CreateFldStorageMaster(VALUE_TYPE type, bool nullable, bool method,
                                                     const smart_ptr<I_FldStorage>& storage) {
    bool nullBitsKept = false, computable = false;
    const SlotKind slot = SlotKindOf(type, nullBitsKept, computable);
    // A computed field stores nothing, so slot layout and nullability play no part in its master.
    if (method) {
        if (!computable) return nullptr;
        return new FldStorageMaster_T<policyFileNo, policyNullNo, policyMethodYes>(storage.get());
    }
    // A nullable Text, BLOB or Picture field still gets the policy without NULL bits, because
    // SlotKindOf cleared `nullBitsKept` for it.
    if (nullable && nullBitsKept) return MakeStored<policyNullYes>(slot, storage.get());
    return MakeStored<policyNullNo>(slot, storage.get());
}

}  // namespace kor
