/*
 * Turns the pairs of a join into an order in which its rows can be built step by step. `Plan`
 * clears the placed flags, may move one pair to the front of its own list, and then passes over
 * the list until no pair waits. `mTables` steers the passes: a pair after the first is placed once
 * one of its tables is listed there, and may then add the other. `mOrdered` and `mTables` are
 * filled without being emptied first, so a planner serves one `Plan`.
 */
#include "search/join/join_planer.h"

#include <limits>

#include "frame/error_codes.h"
#include "kor/exceptions.h"

namespace kor {

// Room for one table more than there are pairs: the first pair brings two tables, a later one at
// most one.
Join_Planer::Join_Planer(const JoinPairList& pairs)
    : mPairs(pairs), mOrdered(pairs.get_Count()), mTables(pairs.get_Count() + 1) {}

bool Join_Planer::AllInner() const {
    for (const smart_ptr<JoinPair>& pair : mPairs)
        if (pair->get_Kind() != kInnerJoin) return false;
    return true;
}

void Join_Planer::Plan() {
    // The flags are left on the caller's pairs by an earlier plan of the same list.
    for (const smart_ptr<JoinPair>& pair : mPairs) pair->put_Placed(false);
    if (AllInner()) MoveSmallestFirst();
    OrderPairs();
}

void Join_Planer::MoveSmallestFirst() {
    u32 smallest = std::numeric_limits<u32>::max();
    u32 best = 0;
    for (u32 i = 1; i <= mPairs.get_Count(); ++i) {
        const JoinPair& pair = *mPairs.get_Item(i);
        for (const JoinOperand* operand : {pair.get_Left().get(), pair.get_Right().get()}) {
            // An operand that is not there counts as 0. Of equal counts the earliest pair stays
            // best, as the comparison is strict.
            const u32 count = operand ? operand->get_Count() : 0;
            if (count < smallest) {
                smallest = count;
                best = i;
            }
        }
    }
    if (best <= 1) return;
    smart_ptr<JoinPair> first = mPairs.get_Item(best);
    mPairs.RemoveItemByIndex(best);
    mPairs.InsertItem(1, std::move(first));
}

void Join_Planer::AddPair(const JoinPair& pair, bool keep, EJoinKind kind) {
    mOrdered.AddItem(new JoinPair(pair, keep, keep ? kind : ExchangedKind(kind)));
}

// Example: the pairs A-B, C-D, B-C. The first pass skips C-D, as neither table is joined, and
// places B-C, which adds C; the second pass places C-D, and the third finds none waiting.
void Join_Planer::OrderPairs() {
    if (mPairs.get_IsEmpty()) return;
    const JoinPair& first = *mPairs.get_Item(1);
    AddPair(first, true, first.get_Kind());
    mTables.AddItem(first.get_Left()->get_TableOrAlias());
    mTables.AddItem(first.get_Right()->get_TableOrAlias());

    // Each pass places the pairs that meet the tables joined so far; a pass that places none
    // while some wait means that those never meet the rest.
    for (;;) {
        bool waiting = false;
        bool placedAny = false;
        const JoinPair* stuck = nullptr;
        for (u32 i = 2; i <= mPairs.get_Count(); ++i) {
            JoinPair& pair = *mPairs.get_Item(i);
            if (pair.get_Placed()) continue;
            waiting = true;
            const smart_ptr<TableOrAlias>& left = pair.get_Left()->get_TableOrAlias();
            const smart_ptr<TableOrAlias>& right = pair.get_Right()->get_TableOrAlias();
            const bool leftJoined = IsJoined(left.get());
            const bool rightJoined = IsJoined(right.get());
            if (leftJoined && rightJoined) {
                AddPair(pair, true, kFilterJoin);
            } else if (leftJoined) {
                AddPair(pair, true, pair.get_Kind());
                mTables.AddItem(right);
            } else if (rightJoined) {
                AddPair(pair, false, pair.get_Kind());
                mTables.AddItem(left);
            } else {
                if (!stuck) stuck = &pair;
                continue;
            }
            pair.put_Placed(true);
            placedAny = true;
        }
        if (!waiting) return;
        // Here the waiting pairs all went through the last branch, so `stuck` is set.
        if (!placedAny) {
            String names = stuck->get_Left()->get_Name();
            names += ", ";
            names += stuck->get_Right()->get_Name();
            throw xLinkError(err::kNoLinkBetweenTables, names);
        }
    }
}

}  // namespace kor
