#pragma once

#include "search/join/join_pairs.h"

namespace kor {

// Orders the pairs of a join so that each joins a table already in the rows: every pair after
// the first is oriented so that its left table is joined already, and a pair both of whose
// tables are joined becomes a filter. A join of inner pairs only starts with the pair that
// holds the operand of fewest selected records; otherwise the caller's first pair starts.
//
// Tables are told apart by their FROM-list entries (`TableOrAlias` objects), so one table
// under two aliases is two tables of the join. The ordered pairs are new pairs that share the
// caller's operands; the caller's pairs change only in their placed flags.
class Join_Planer final : public Unknown_Imp<I_Unknown> {
public:
    explicit Join_Planer(const JoinPairList& pairs);

    // Pairs that never meet the tables joined so far are refused with `xLinkError` 0x81514.
    void Plan();

    u32 get_Count() const noexcept { return mOrdered.get_Count(); }
    // From 1.
    const smart_ptr<JoinPair>& get_Pair(u32 position) const { return mOrdered.get_Item(position); }
    // The tables in the order in which they join the rows.
    const TableOrAliasList& get_Tables() const noexcept { return mTables; }
    // True when every pair is inner, and for no pairs.
    bool AllInner() const;

private:
    ~Join_Planer() override = default;

    void MoveSmallestFirst();
    void OrderPairs();
    void AddPair(const JoinPair& pair, bool keep, EJoinKind kind);
    bool IsJoined(const TableOrAlias* table) const { return mTables.FindIndex(table) != 0; }

    JoinPairList mPairs;
    JoinPairList mOrdered;
    TableOrAliasList mTables;
};

}  // namespace kor
