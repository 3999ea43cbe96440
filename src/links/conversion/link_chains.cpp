// Concatenating two links that meet in a middle table, and splitting one link into two
// through new middle records.

#include "links/conversion/conversion_support.h"
#include "links/conversion/link_conversion.h"
#include "links/link_imp.h"

namespace kor {

using namespace link_conversion;

namespace {

// A target's pair of a record of table `first` and one of table `second`: each record on
// the side of its table. When both fit either way, `first` goes left.
RecIDPair Placed(const smart_ptr<I_Link>& target, const smart_ptr<I_Table>& first, RecID firstRec, RecID secondRec) {
    // With a target that leads from B to A, `first` = A and the records 3 and 7, the left table is
    // not A, so the pair comes out as {7, 3}.
    if (Same(target->get_Table(kLeftSide), first)) return RecIDPair{firstRec, secondRec};
    return RecIDPair{secondRec, firstRec};
}

// The tables fit when `left` and `right` are `x` and `y` in either order.
bool TablesFit(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right, const smart_ptr<I_Table>& x,
               const smart_ptr<I_Table>& y) {
    // Both tables are compared in one order or the other, not each for itself: A and A against A
    // and B fails, although each of the two finds a match.
    return (Same(left, x) && Same(right, y)) || (Same(left, y) && Same(right, x));
}

}  // namespace

// The order of the tests decides which error a caller sees when several apply. ConcatLinks repeats
// none of them beyond the null checks, so this has to run first.
void CheckLinksConcat(const smart_ptr<I_Link>& aGiven, const smart_ptr<I_Link>& bGiven,
                      const smart_ptr<I_Link>& targetGiven) {
    const smart_ptr<I_Link> a = Required(aGiven, "CheckLinksConcat");
    const smart_ptr<I_Link> b = Required(bGiven, "CheckLinksConcat");
    const smart_ptr<I_Link> c = Required(targetGiven, "CheckLinksConcat");
    const String sources = Names(a, b);
    const String& target = c->get_Name();
    if (LeftType(c) != kManyRecords || RightType(c) != kManyRecords)
        throw xLinkError(err::kTargetNotManyToMany, sources, target);
    // A source that is also the target would fail the next test too, since the target's left side
    // is many by now; testing here gives the more telling error. It also keeps ConcatLinks from
    // adding pairs to a link that it is walking.
    if (Same(a, c) || Same(b, c) || Same(a, b)) throw xLinkError(err::kLinkConvertedIntoItself, sources, target);
    if (LeftType(a) != kOneRecord || LeftType(b) != kOneRecord)
        throw xLinkError(err::kSourceLeftSideMany, sources, target);
    // ConcatLinks takes the middle table from one source only and relies on this for the other.
    if (!Same(a->get_Table(kRightSide), b->get_Table(kRightSide)))
        throw xLinkError(err::kConcatSourcesApart, sources, target);
    const smart_ptr<I_Table> left = c->get_Table(kLeftSide);
    const smart_ptr<I_Table> right = c->get_Table(kRightSide);
    if (!TablesFit(left, right, a->get_Table(kLeftSide), b->get_Table(kLeftSide)))
        throw xLinkError(err::kLinkTablesMismatch, sources, target);
    if (HoldsPairs(c, left, right)) throw xLinkError(err::kTargetLinkNotEmpty, sources, target);
}

void ConcatLinks(const smart_ptr<I_Link>& aGiven, const smart_ptr<I_Link>& bGiven,
                 const smart_ptr<I_Link>& targetGiven) {
    // The sources are not const because they may change places below; the target never does.
    smart_ptr<I_Link> first = Required(aGiven, "ConcatLinks");
    smart_ptr<I_Link> second = Required(bGiven, "ConcatLinks");
    const smart_ptr<I_Link> target = Required(targetGiven, "ConcatLinks");
    const smart_ptr<I_Table> middle = first->get_Table(kRightSide);
    smart_ptr<I_Table> walked = first->get_Table(kLeftSide);
    smart_ptr<I_Table> other = second->get_Table(kLeftSide);
    // Link and table are swapped together, so that `walked` stays the left table of `first`. With
    // 10 records in the one table and 500 in the other, the one with 500 is walked. If both
    // sources lead from the same table, the counts are equal and nothing is swapped, so the
    // records of `aGiven` go to the target's left side.
    if (other->get_RecordCount() > walked->get_RecordCount()) {
        std::swap(first, second);
        std::swap(walked, other);
    }
    ForEachPair(first, walked, middle, false, [&](RecID outer, RecID between) {
        // A middle record that has no partner in the second link adds no pair.
        const smart_ptr<ArraySet> ends = second->FindLinked(between, middle, other, true);
        if (!ends) return;
        for (const RecID end : *ends) {
            // `walked` tells Placed which table `outer` belongs to, so the sides come out right
            // after a swap too. If 3 meets middle record 9, and 9 meets 5 and 6, the target gets 3
            // with 5 and 3 with 6.
            const RecIDPair pair = Placed(target, walked, outer, end);
            // Two middle records may join the same two outer records.
            if (!target->IsLinked(pair)) target->LinkRecords(pair);
        }
    });
}

void CheckLinkSplit(const smart_ptr<I_Link>& sourceGiven, const smart_ptr<I_Link>& bGiven,
                    const smart_ptr<I_Link>& cGiven) {
    const smart_ptr<I_Link> a = Required(sourceGiven, "CheckLinkSplit");
    const smart_ptr<I_Link> b = Required(bGiven, "CheckLinkSplit");
    const smart_ptr<I_Link> c = Required(cGiven, "CheckLinkSplit");
    const String& source = a->get_Name();
    const String targets = Names(b, c);
    if (Same(a, b) || Same(a, c) || Same(b, c)) throw xLinkError(err::kLinkConvertedIntoItself, source, targets);
    // The middle table has to be the right side of both targets: SplitLink puts the new record
    // second in every pair it links.
    const smart_ptr<I_Table> middle = b->get_Table(kRightSide);
    if (!Same(middle, c->get_Table(kRightSide))) throw xLinkError(err::kSplitTargetsApart, source, targets);
    const smart_ptr<I_Table> bLeft = b->get_Table(kLeftSide);
    const smart_ptr<I_Table> cLeft = c->get_Table(kLeftSide);
    if (!TablesFit(bLeft, cLeft, a->get_Table(kLeftSide), a->get_Table(kRightSide)))
        throw xLinkError(err::kLinkTablesMismatch, source, targets);
    if (HoldsPairs(b, bLeft, middle) || HoldsPairs(c, cLeft, middle))
        throw xLinkError(err::kTargetLinkNotEmpty, source, targets);
}

void SplitLink(const smart_ptr<I_Link>& sourceGiven, const smart_ptr<I_Link>& bGiven, const smart_ptr<I_Link>& cGiven) {
    const smart_ptr<I_Link> a = Required(sourceGiven, "SplitLink");
    // For a source that joins a table to itself both targets fit either side; no swap happens
    // then, and `bGiven` takes the left records.
    smart_ptr<I_Link> toLeft = Required(bGiven, "SplitLink");
    smart_ptr<I_Link> toRight = Required(cGiven, "SplitLink");
    const smart_ptr<I_Table> left = a->get_Table(kLeftSide);
    const smart_ptr<I_Table> right = a->get_Table(kRightSide);
    const smart_ptr<I_Table> middle = toLeft->get_Table(kRightSide);
    // Each target links the records of the table it leads from.
    if (!Same(toLeft->get_Table(kLeftSide), left)) std::swap(toLeft, toRight);
    ForEachPair(a, left, right, false, [&](RecID leftRec, RecID rightRec) {
        middle->SetBlank(kKeepOldValue);
        // Pairs that share a record still get a middle record each: (4, 7) and (4, 8) give two,
        // one linked to 4 and 7, the other to 4 and 8. The record is added first because both
        // links need its RecID.
        const RecID between = middle->AddRecord();
        toLeft->LinkRecords(RecIDPair{leftRec, between});
        toRight->LinkRecords(RecIDPair{rightRec, between});
    });
}

// `a` and `b` are the targets here and this link is the source. The check comes first, so a
// refused split adds no middle record.
void Link2Ex_Imp::SplitToLinkPair(const smart_ptr<I_Link>& a, const smart_ptr<I_Link>& b) {
    const smart_ptr<I_Link> self = Required(smart_ptr<I_Link>(this), "SplitToLinkPair");
    const smart_ptr<I_Link> first = Required(a, "SplitToLinkPair");
    const smart_ptr<I_Link> second = Required(b, "SplitToLinkPair");
    CheckLinkSplit(self, first, second);
    SplitLink(self, first, second);
}

}  // namespace kor
