#pragma once

#include "kshared/base/unknown.h"

namespace kor {

// The rows of a join result as the sorters read them: each row holds one RecID for each joined
// table. The record storage of a join table implements it.
class I_TableStorage_Join : public virtual I_Unknown {
public:
    // The RecID that row `row` holds for table `table`, both counted from 0; 0 when the row has
    // no record of that table.
    virtual RecID get_JoinedRecID(u32 row, u32 table) const = 0;
};

}  // namespace kor
