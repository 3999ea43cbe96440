#pragma once

#include <optional>

#include "kor/field.h"
#include "kor/storages.h"
#include "kshared/values/value.h"

// What the key constraints read of their field: the value a record write is about to store,
// and whether the stored values of all records can take a key.
namespace kor {

// The value of `field` that the record being written will hold. A calculated field works it
// out from the other fields' current values into a new value; a stored field answers its
// current value itself.
smart_ptr<I_Value> ValueBeingWritten(I_FieldEx& field);

// What a primary key says of a value it refuses: the third text of 0x23508.
inline constexpr const char* kPrimaryKeyRefusesValue = "the value is NULL or already used by another record";

// What the stored values of a field hold against a key.
enum class KeyValues {
    kDistinct,   // no two records hold one value
    kNull,       // a record holds NULL, where a NULL is not allowed
    kDuplicate,  // two records hold one value
};

// Reads the field's value of every record of its table and sorts them under the values'
// own comparison, which orders texts by the field's collator, as its index does: n log n, and
// no index is needed or touched. NULLs are skipped when `nullsAllowed`.
KeyValues ScanKeyValues(I_FieldEx& field, bool nullsAllowed);

// The Nullable, Indexed and Unique bits of a field's flags, as they were before a key was
// tried, to be put back when the key is refused.
class KeyFlags {
public:
    static constexpr u16 kMask = kFieldNullable | kFieldIndexed | kFieldUnique;

    explicit KeyFlags(I_FldStorage& storage) : mBits(*storage.get_Flags() & kMask) {}

    bool get_Has(u16 bit) const { return (mBits & bit) != 0; }
    // The bits become what they were; the index follows them: built again as unique or
    // plain when the field was indexed, thrown out when it was not.
    void Restore(I_FldStorage& storage) const;
    // Only the bits, where the index was never touched.
    void RestoreBits(I_FldStorage& storage) const;

private:
    u16 mBits;
};

}  // namespace kor
