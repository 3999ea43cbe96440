#pragma once

#include "index/maps/value_map.h"
#include "kor/field.h"
#include "kor/storages.h"

namespace kor {

// What a NULL record answers in a map that reads keys from the field's values.
enum class NullKeys {
    // Keys are the values themselves, as an index loaded in bulk takes them back; the caller
    // leaves NULL records out, and a NULL reads as 0.
    kExact,
    // Every key is one above its value, so that 0 is NULL's alone, below every value. Only for
    // values narrower than four bytes.
    kBelowValues,
};

// A map that stores nothing: the key of a record is read from the field's own stored value,
// which must be an integer of up to four bytes, a Date, a Time or a Boolean. Unsigned types
// give their value; signed ones their value biased by 0x80000000, so that keys sort as
// unsigned numbers in the order of the values.
class SM_OnFieldFile final : public SM_Imp {
public:
    SM_OnFieldFile(smart_ptr<I_FieldEx> field, u32 count, NullKeys nulls);

    bool get_Exists() const override { return mStorage && mStorage->get_Exists(); }
    bool get_IsOpen() const override { return mStorage && mStorage->get_IsOpen(); }
    bool get_IsReadOnly() const override { return !mStorage || mStorage->get_IsReadOnly(); }
    u64 get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}

    bool get_IsWritable() const override { return false; }
    u32 get_Value(RecID rec) override;
    void put_Value(RecID, u32) override {}

    NullKeys get_NullKeys() const noexcept { return mNulls; }

private:
    smart_ptr<I_FieldEx> mFieldRef;
    smart_ptr<I_FldStorage> mStorage;
    // A value of the field's type that each record is read into.
    smart_ptr<I_Value> mValue;
    bool mUnsigned;
    NullKeys mNulls;
};

// The key of a value of `type` as a field-file map gives it without NULL: the value itself for
// the unsigned types, else the value biased by 0x80000000.
u32 StoredKeyOf(const I_Value& value, bool isUnsigned) noexcept;

}  // namespace kor
