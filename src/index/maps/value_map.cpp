/*
 * Holds what the kinds of map share, built on the virtual `get_Value` and `put_Value`, so a
 * derived map need supply only those for ordering, copying and key reads to work.
 */
#include "index/maps/value_map.h"

#include <string>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

u32 RankMapWidth(u32 valueSize, u32 count) noexcept {
    // A one-byte field over 255 records needs ranks up to 255, which fit; at 256 records the width
    // becomes 4, not 2.
    if (valueSize == 1 && count <= 0xFF) return 1;
    if (valueSize == 2 && count <= 0xFFFF) return 2;
    return 4;
}

void* SM_Imp::QueryInterface(InterfaceID iid) noexcept {
    if (iid == I_Storage::kIID) return static_cast<I_Storage*>(this);
    return Unknown_Imp<I_SM>::QueryInterface(iid);
}

smart_ptr<ArraySet> SM_Imp::MakeOrder() {
    smart_ptr<ArraySet> order = new ArraySet(mCount);
    order->SetItemsCount(mCount);
    for (RecID rec = 1; rec <= mCount; ++rec) {
        const u32 value = get_Value(rec);
        // Skips NULL's 0 and ranks that have no slot; values 2, 0, 1 give the order 3, 1 and leave
        // the third slot unset here.
        if (value != 0 && value <= mCount) order->put_Item(value, rec);
    }
    return order;
}

bool SM_Imp::CopyValue(RecID newRec, bool keyChanged, RecID oldRec) {
    if (mCopyOff) return true;
    if (keyChanged || oldRec == 0) return false;
    put_Value(newRec, get_Value(oldRec));
    return true;
}

void SM_Imp::CheckRecID(RecID rec) const {
    if (rec == 0 || rec > mCount)
        throw xInternalError(err::kInvalidParameter, "Value map has no record", std::to_string(rec).c_str());
}

void SM_Imp::CheckFits(u32 value) const {
    // The width test comes first because shifting a 32-bit value by 32 is undefined.
    if (mWidth < 4 && value >> (8 * mWidth) != 0)
        throw xInternalError(err::kInvalidParameter, "Value too wide for its value map", std::to_string(value).c_str());
}

void SM_Imp::ReadKeys(SortPair* pairs, u32 count) {
    for (u32 i = 0; i < count; ++i) pairs[i].key = get_Value(pairs[i].recID);
}

}  // namespace kor
