#pragma once

#include <memory>
#include <span>
#include <vector>

#include "search/join/join_pairs.h"

namespace kor {

class JoinKeyMap;

// The selected partners of the records of one side of a join step, found through the step's
// link: the records of the other side that the link ties to a record and that the other
// side's selection holds, in the order that the link's `FindLinked` answers them.
//
// A link that would answer each record by reading the whole other side (a link on values whose
// field on the other side has no index, as the temporary link of a plain ON has) is read once
// instead: the values of the other side's selected records go into a map from value to
// RecIDs, made for this one step and dropped with it, and each lookup is a search of that map.
// The map finds what the link finds: a NULL finds nothing, values compare in the type and
// order of the other side's field, and RecIDs of one value ascend.
//
// With `fromSelection` the partners are found the other way: each selected record is looked up
// on the side the lookups come from, once for the whole step. A link whose lookups depend on
// the side they start from (see `LooksUpAlikeBothWays`) so keeps the direction its pair was
// written in when the pair stands the other way round.
class JoinPartners {
public:
    JoinPartners(smart_ptr<I_Link> link, JoinLookup lookup, smart_ptr<BitSet> selection, bool fromSelection = false);
    ~JoinPartners();
    JoinPartners(const JoinPartners&) = delete;
    JoinPartners& operator=(const JoinPartners&) = delete;

    // Empty for RecID 0 and for a record without a selected partner. Valid until the next call.
    std::span<const RecID> Find(RecID rec);

    // Whether lookups go through a map of this step.
    bool get_UsesMap() const noexcept { return mMap != nullptr; }

private:
    smart_ptr<I_Link> mLink;
    JoinLookup mLookup;
    smart_ptr<BitSet> mSelection;
    std::vector<RecID> mFound;
    std::unique_ptr<JoinKeyMap> mMap;
    // With `fromSelection`: (record looked up, selected partner), ascending.
    std::vector<std::pair<RecID, RecID>> mFoundFromSelection;
    bool mFromSelection = false;
};

// Whether the link finds the same pairs looked up from either side. A link on values reads the
// value of the side it starts from as the other side's type and compares it there, by that
// field's collation: between texts of two collations, or a text and a number, "A" finds "a"
// one way and not the other. Whole numbers of any width, and fields of one type that compare
// alike, meet by their values either way.
bool LooksUpAlikeBothWays(I_Link& link);

// Whether two values are texts that compare by one collation.
bool TextsCollateAlike(const I_Value& a, const I_Value& b);

}  // namespace kor
