#pragma once

#include "index/maps/map_set.h"
#include "kor/storages.h"

namespace kor {

// A `MapSet` over the rows of a join result: its RecIDs are row numbers, counted from 1, and
// each key comes from the value map of one joined table, through the RecID the row holds for
// that table (the 1-based table position). A row without a record of that table gets key 0,
// the key of NULL.
class MapSetOnJoin final : public MapSet {
public:
    // Throws without rows to read.
    MapSetOnJoin(u32 count, smart_ptr<I_TableStorage_Join> rows);

    void FillKeysInRange(u32 first, u32 end, I_SM* map, u32 tablePosition) override;

private:
    smart_ptr<I_TableStorage_Join> mRows;
};

}  // namespace kor
