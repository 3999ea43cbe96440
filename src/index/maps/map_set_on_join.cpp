/*
 * Sorts join rows with the machinery of `MapSet`, replacing only the step that fetches keys; the
 * base's `FillKeys` and `Refine` reach it through the virtual call.
 */
#include "index/maps/map_set_on_join.h"

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

MapSetOnJoin::MapSetOnJoin(u32 count, smart_ptr<I_TableStorage_Join> rows) : MapSet(count), mRows(std::move(rows)) {
    if (!mRows) throw xInternalError(err::kInvalidParameter, "Join sort array without join rows");
}

void MapSetOnJoin::FillKeysInRange(u32 first, u32 end, I_SM* map, u32 tablePosition) {
    if (tablePosition == 0) throw xInternalError(err::kInvalidParameter, "Join table position 0");
    // This accessor also clears the mark that ties are in RecID order, so reading out sorts them
    // again.
    Pair* pairs = get_Pairs();
    for (u32 i = first; i < end; ++i) {
        const RecID rec = mRows->get_Item(pairs[i].recID - 1, tablePosition - 1);
        pairs[i].key = rec == 0 ? 0 : map->get_Value(rec);
    }
}

}  // namespace kor
