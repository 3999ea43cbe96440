#pragma once

#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "kor/link.h"
#include "kor/table.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"

// What the conversions, concatenations and splits of links share: the links as the one
// interface they compare by, their sides' cardinalities, the names their errors carry and the
// walk over a link's pairs.
namespace kor::link_conversion {

// The link's `I_Link`, by which links are compared; a null link is refused.
inline smart_ptr<I_Link> Required(const smart_ptr<I_Link>& link, const char* operation) {
    smart_ptr<I_Link> found = link ? query_interface<I_Link>(link) : nullptr;
    if (!found) throw xInternalError(err::kNullArgument, operation);
    return found;
}

inline bool Same(const smart_ptr<I_Link>& a, const smart_ptr<I_Link>& b) { return a.get() == b.get(); }
inline bool Same(const smart_ptr<I_Table>& a, const smart_ptr<I_Table>& b) { return a.get() == b.get(); }

// A link without `I_Link2` is one on several value pairs: a pointer record names one key.
inline ELinkCardinality LeftType(const smart_ptr<I_Link>& link) {
    const smart_ptr<I_Link2> two = query_interface<I_Link2>(link);
    return two ? two->get_LeftType() : kOneRecord;
}
inline ELinkCardinality RightType(const smart_ptr<I_Link>& link) {
    const smart_ptr<I_Link2> two = query_interface<I_Link2>(link);
    return two ? two->get_RightType() : kManyRecords;
}

inline String Names(const smart_ptr<I_Link>& a, const smart_ptr<I_Link>& b) {
    return a->get_Name() + String(", ") + b->get_Name();
}

// The link holds a pair from `from` to `to`. An empty answer is no pair: a link may answer
// an empty set where it holds nothing.
inline bool HoldsPairs(const smart_ptr<I_Link>& link, const smart_ptr<I_Table>& from, const smart_ptr<I_Table>& to) {
    const smart_ptr<BitSet> linked = link->FindAllLinked(from, to, false);
    return linked && !linked->get_IsEmpty();
}

// Calls `visit`(left, right) for each pair of `link` from `left` to `right`, the left records
// in ascending order as they were when the walk began.
template <class Visit>
void ForEachPair(const smart_ptr<I_Link>& link, const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                 bool fromRight, Visit visit) {
    const smart_ptr<BitSet> records = left->SelectAllRecords();
    const u32 last = records->get_MaxValue();
    for (RecID rec = records->FindNext_1_Bit(1); rec != 0; rec = rec < last ? records->FindNext_1_Bit(rec + 1) : 0) {
        const smart_ptr<ArraySet> partners = link->FindLinked(rec, left, right, fromRight);
        if (!partners) continue;
        for (const RecID partner : *partners) visit(rec, partner);
    }
}

}  // namespace kor::link_conversion
