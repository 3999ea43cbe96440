/*
 * Turns a field's stored values into 32-bit sort keys on demand: `get_Value` reads the record into
 * a value that the map owns, and `StoredKeyOf` makes that an unsigned number. Nothing is cached,
 * so each call reads the record again.
 */
#include "index/maps/field_file_value_map.h"

#include "frame/error_codes.h"
#include "index/maps/map_set.h"
#include "kshared/base/exception.h"
#include "kshared/values/value.h"

namespace kor {

namespace {
constexpr u32 kSignedBias = 0x80000000u;
}

u32 StoredKeyOf(const I_Value& value, bool isUnsigned) noexcept {
    if (isUnsigned) return static_cast<u32>(value.get_ULLong());
    // Flipping the top bit makes -1 0x7FFFFFFF, 0 0x80000000 and 1 0x80000001, so unsigned
    // comparison follows the signed order.
    return static_cast<u32>(value.get_LLong()) ^ kSignedBias;
}

SM_OnFieldFile::SM_OnFieldFile(smart_ptr<I_FieldEx> field, u32 count, NullKeys nulls)
    : SM_Imp(field.get(), count, 4), mFieldRef(std::move(field)), mNulls(nulls) {
    if (!mFieldRef) throw xInternalError(err::kInvalidParameter, "Value map without a field");
    mStorage = mFieldRef->get_Storage();
    smart_ptr<I_Value> current = mFieldRef->get_Value();
    if (!current) throw xInternalError(err::kInvalidParameter, "Value map over a field without a value");
    // Records are read into a clone so that the field's own current value is not overwritten.
    mValue = current->Clone(false);
    mUnsigned = IsUnsignedKeyType(mFieldRef->get_Type());
}

u32 SM_OnFieldFile::get_Value(RecID rec) {
    if (rec == 0) CheckRecID(rec);
    mFieldRef->ReadRecValue(rec, mValue);
    if (mValue->get_IsNull()) return 0;
    const u32 key = StoredKeyOf(*mValue, mUnsigned);
    // The added one would wrap only for the key 0xFFFFFFFF, which a value narrower than four bytes
    // cannot give.
    return mNulls == NullKeys::kBelowValues ? key + 1 : key;
}

}  // namespace kor
