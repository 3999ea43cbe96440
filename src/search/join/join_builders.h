#pragma once

#include <vector>

#include "expressions/node_explain.h"
#include "index/iterators/index_iterator.h"
#include "kor/field.h"
#include "search/join/join_pairs.h"
#include "search/join/join_planer.h"
#include "search/join/join_rows.h"

namespace kor {

class JoinPartners;

// Joins the tables of a FROM list along their links into a join table, whose records are the
// rows of RecIDs that the pairs make. `tables`, when given, is the order of the join table's
// columns and of the RecIDs in its rows, and must hold exactly the joined tables; without it
// the tables stand in the order in which the steps joined them. `columns`, when given, keeps
// only those fields of the joined tables as columns. With `explain` a "Joins" line, and a line
// for each step under it, record the work.
//
// Null when there are no pairs or the first pair's table belongs to no engine database. The
// caller owns the join table; nothing else made for the join outlives the call.
smart_ptr<I_Table> ExecuteJoins(const JoinPairList& pairs, const FieldList* columns, const TableOrAliasList* tables,
                                const smart_ptr<Node_Explain>& explain);

// The explain line of one join step, opened under a parent line when there is one; without a
// parent no clock is read.
class JoinStepLine {
public:
    explicit JoinStepLine(const smart_ptr<Node_Explain>& parent);
    void Close(const String& action, u32 rows);

private:
    smart_ptr<Node_Explain> mLine;
};

// The first pair of a join: rows of two RecIDs, (left, right) in the order of the pair as
// given. The side with fewer selected records drives: its records are walked and their
// partners looked up on the other side. A record of a preserved side without a selected
// partner gets one row with RecID 0 for the other side, whichever side drives.
//
// An inner pair runs by sort merge when the link hands out iterators over both sides in one
// ascending key order, and by nested loops otherwise.
class Join_Builder_2 final : public Unknown_Imp<I_Unknown> {
public:
    enum class EInnerMethod : u32 { kNestedLoops = 1, kSortMerge = 2 };

    explicit Join_Builder_2(smart_ptr<JoinPair> pair);

    void Run(const smart_ptr<Node_Explain>& explain);
    // Null before `Run`.
    const smart_ptr<TableStorage_Join_Array>& get_Rows() const noexcept { return mRows; }

private:
    ~Join_Builder_2() override;

    void Prepare();
    void LeftOuterJoin(const smart_ptr<Node_Explain>& explain);
    void RightOuterJoin(const smart_ptr<Node_Explain>& explain);
    void FullOuterJoin(const smart_ptr<Node_Explain>& explain);
    void InnerJoin(const smart_ptr<Node_Explain>& explain);

    // (l, 0) for every left record, (0, r) for every right record.
    void AddAllLeft();
    void AddAllRight();
    // The rows of l with its selected partners, each noted in `matched` when given; one row
    // (l, 0) when it has none and `keepAlone`.
    void AddPartners(RecID l, JoinPartners& partners, BitSet* matched, bool keepAlone);
    // (0, r) for each selected right record not in `matched`, ascending.
    void AddUnmatchedRight(const BitSet& matched);
    // One row, in the order of the pair as given.
    void Write(RecID l, RecID r) { mSwapped ? mRows->AppendRow(r, l) : mRows->AppendRow(l, r); }

    EInnerMethod ChooseInnerMethod();
    void NestedLoops(const smart_ptr<Node_Explain>& explain);
    void SortMerge(const smart_ptr<Node_Explain>& explain);
    template <bool kLeftUnique>
    void MergeUnique();
    void MergeMany();
    void MergeEntryKeys();

    smart_ptr<JoinPair> mPair;
    // The pair as it runs: the smaller side on the left, the kind turned with it.
    smart_ptr<JoinPair> mStep;
    smart_ptr<TableStorage_Join_Array> mRows;
    bool mSwapped = false;

    // Sort merge state.
    smart_ptr<I_IndexIterator> mLeftIterator;
    smart_ptr<I_IndexIterator> mRightIterator;
    const BitSet* mLeftSelection = nullptr;
    const BitSet* mRightSelection = nullptr;
    smart_ptr<I_Value> mLeftKey;
    smart_ptr<I_Value> mRightKey;
    u32 mRemainingLeft = 0;
    u32 mRemainingRight = 0;
    RecID mCurrentLeft = 0;
    RecID mCurrentRight = 0;
};

// A further pair of a join: extends each row built so far by the RecID of the pair's right
// table, or drops it, and adds rows for right records that no row reached; a filter pair keeps
// the rows whose records of its two tables are linked. Partners are found by one lookup per
// row (per run of rows of one left record for a filter), or, where the planner turned the pair
// round and the link answers each way differently, from the right table's records as written.
class Join_Builder_3 final : public Unknown_Imp<I_Unknown> {
public:
    Join_Builder_3(smart_ptr<TableStorage_Join_Array> input, smart_ptr<JoinPair> pair);

    void Run(const smart_ptr<Node_Explain>& explain);
    // Null before `Run`.
    const smart_ptr<TableStorage_Join_Array>& get_Rows() const noexcept { return mRows; }

private:
    ~Join_Builder_3() override = default;

    // Whether lookups go from the right table to the left one, the way the caller wrote the
    // pair, since the link answers each way differently.
    bool LooksUpAsWritten() const;
    void ExtendAllRows();
    // Walks the input rows; `handle` gets each row in a buffer of the result's width, whose last
    // place it fills before appending.
    template <class Handle>
    void ForEachRow(Handle handle);
    void InnerJoin();
    void OuterJoin(bool keepLeft, bool keepRight);
    void FilterJoin();

    smart_ptr<TableStorage_Join_Array> mInput;
    smart_ptr<JoinPair> mPair;
    smart_ptr<TableStorage_Join_Array> mRows;
    std::vector<RecID> mBuffer;
    u32 mLeftColumn = 0;  // from 1
};

// Runs the steps of one `ExecuteJoins` call: the first pair, then every further pair in the
// planner's order, then the columns in the caller's order.
class Join_Builder final : public Unknown_Imp<I_Unknown> {
public:
    Join_Builder(const JoinPairList& pairs, const TableOrAliasList* tables);

    void Build(const smart_ptr<Node_Explain>& explain);
    // Null when no rows were built.
    const smart_ptr<TableStorage_Join_Array>& get_Rows() const noexcept { return mRows; }
    // Makes the join table on the first call and gives it the rows and the columns.
    smart_ptr<I_Table> get_Result(const FieldList* columns);

private:
    ~Join_Builder() override = default;

    void JoinFirstPair(const smart_ptr<JoinPair>& pair, const smart_ptr<Node_Explain>& explain);
    void PlanAndJoin(const smart_ptr<Node_Explain>& explain);
    void ArrangeColumns();
    void CreateJoinTable();
    void FillJoinTable(const FieldList* columns);
    void AddTableColumns(const smart_ptr<I_Table>& table, u16 joinIndex, const FieldList* columns);

    JoinPairList mPairs;
    smart_ptr<TableOrAliasList> mTables;
    smart_ptr<Join_Planer> mPlaner;
    smart_ptr<TableStorage_Join_Array> mRows;
    smart_ptr<I_Table> mResult;
};

}  // namespace kor
