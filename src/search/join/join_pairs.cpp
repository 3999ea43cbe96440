/*
 * Holds what a join step needs and turns a step round by making a copy, leaving the source as it
 * was. Operands, link side and kind have to change together: the copying constructor exchanges the
 * first two, and `ExchangedKind` yields the kind to pass to it. The lookups are worked out from
 * operands and link side on each call.
 */
#include "search/join/join_pairs.h"

namespace kor {

// A full, inner or filter join treats both sides alike and keeps its kind.
EJoinKind ExchangedKind(EJoinKind kind) noexcept {
    switch (kind) {
        case kLeftOuterJoin:
            return kRightOuterJoin;
        case kRightOuterJoin:
            return kLeftOuterJoin;
        default:
            return kind;
    }
}

const char* JoinKindText(EJoinKind kind) noexcept {
    switch (kind) {
        case kLeftOuterJoin:
            return "LEFT OUTER JOIN";
        case kRightOuterJoin:
            return "RIGHT OUTER JOIN";
        case kFullOuterJoin:
            return "FULL OUTER JOIN";
        case kInnerJoin:
            return "INNER JOIN";
        case kFilterJoin:
            return "FILTER JOIN";
    }
    return "";
}

JoinOperand::JoinOperand(smart_ptr<TableOrAlias> tableOrAlias, smart_ptr<BitSet> selection)
    : mTableOrAlias(std::move(tableOrAlias)), mSelection(std::move(selection)) {
    if (mTableOrAlias) mTable = mTableOrAlias->table;
}

String JoinOperand::get_Name() const {
    if (!mTableOrAlias) return String();
    if (!mTableOrAlias->alias.isEmpty()) return mTableOrAlias->alias;
    return mTable ? mTable->get_Name() : String();
}

JoinPair::JoinPair(smart_ptr<JoinOperand> left, smart_ptr<JoinOperand> right, smart_ptr<I_Link> link, EJoinKind kind,
                   ELinkSide leftSide)
    : mLeft(std::move(left)), mRight(std::move(right)), mLink(std::move(link)), mKind(kind), mLeftSide(leftSide) {}

// The link side flips with the operands, or a link of a table to itself would be followed the
// wrong way. Exchanging twice clears `mExchanged` again; `mPlaced` is not copied, so a copy starts
// unplaced.
JoinPair::JoinPair(const JoinPair& source, bool keep, EJoinKind kind)
    : mLeft(keep ? source.mLeft : source.mRight),
      mRight(keep ? source.mRight : source.mLeft),
      mLink(source.mLink),
      mKind(kind),
      mLeftSide(keep ? source.mLeftSide : (source.mLeftSide == kLeftSide ? kRightSide : kLeftSide)),
      mExchanged(keep ? source.mExchanged : !source.mExchanged) {}

JoinLookup JoinPair::LeftToRight() const {
    return {mLeft ? mLeft->get_Table() : nullptr, mRight ? mRight->get_Table() : nullptr, mLeftSide == kRightSide};
}

// The right operand plays the link's right side exactly when the left one plays its left side.
JoinLookup JoinPair::RightToLeft() const {
    return {mRight ? mRight->get_Table() : nullptr, mLeft ? mLeft->get_Table() : nullptr, mLeftSide == kLeftSide};
}

String JoinPair::Describe() const {
    String text("[");
    if (mLeft) text += mLeft->get_Name();
    text += "] ";
    text += JoinKindText(mKind);
    text += " [";
    if (mRight) text += mRight->get_Name();
    text += "] ON [";
    if (mLink) text += mLink->get_Name();
    text += "]";
    return text;
}

}  // namespace kor
