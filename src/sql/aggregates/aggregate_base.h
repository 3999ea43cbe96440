#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "expressions/function_node.h"
#include "fields/number_column.h"
#include "kor/field.h"
#include "kor/table.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"
#include "sql/core/sql_node.h"

namespace kor {
class ENode_Field;
}

namespace kor::ksql {

// The kinds of the set functions, one numbering for the factories and for the kind each
// aggregate records (with which a PIVOT rebuilds it).
enum EAggregateKind : i32 {
    kAggCountStar = 0,
    kAggCount = 1,
    kAggAvg = 2,
    kAggMax = 3,
    kAggMin = 4,
    kAggSum = 5,
    kAggStdDev = 6,
    kAggCorr = 7,
    kAggCovar = 8,
    kAggBitAnd = 9,
    kAggBitOr = 10,
    kAggBitXor = 11,
};

// A new value of a numeric or date type for a result, NULL when `isNull` (then nullable).
smart_ptr<I_Value> MakeResultValue(VALUE_TYPE type, bool isNull = false);

// How the rows of a grouped input fall into groups, kept beside the rows when they are records
// of one table: so an aggregate over a plain number column computes every group in one walk
// over the column in record order, instead of reading row after row.
struct RecordGroups {
    smart_ptr<I_TableEx> table;  // the table of the records
    smart_ptr<BitSet> records;   // the rows' records, each once
    // The group of each record, counted from 0 in group order, for the records in ascending
    // order of RecID; empty when all rows form one group.
    std::vector<u32> groupOf;
    // The first row of each group, counted from 1, ascending; empty for one group.
    std::vector<u32> starts;
};

// The rows of a grouped input in group order: for each row, one RecID for each table of the
// statement's FROM list, in that order; 0 where an outer join found no record, so that every
// column of that table reads NULL in the row. The grouping builder makes one per execution
// and hands it to the aggregates of the select list (`put_AggregateInput`); a group is then a
// pair of row positions into it (`BindAggregate`).
class AggregateRows final : public Unknown_Imp<I_Unknown> {
public:
    explicit AggregateRows(u32 width) : mWidth(width == 0 ? 1 : width) {}
    // The rows of one table: one for each record of `records`, in its order.
    explicit AggregateRows(const ArraySet& records);
    // The rows of one table: its records in `records`, in ascending order. The list of rows is
    // made only when a row is asked for, so that the aggregates that walk a column in record
    // order never pay for it.
    explicit AggregateRows(smart_ptr<BitSet> records);
    // The same with the number of members known, so that they are never counted.
    AggregateRows(smart_ptr<BitSet> records, u32 count);
    // `count` rows of one table, listed by `list` when a row is first asked for.
    using Lister = std::function<void(std::vector<RecID>&)>;
    AggregateRows(u32 count, Lister list);
    // How often each record of some tables of the rows stands in them: per place in a row
    // (from 1, index 0 unused), the rows that hold each RecID, indexed by it; empty for a place
    // not counted.
    using RecordCounts = std::vector<std::vector<u32>>;
    // `count` joined rows of `width` RecIDs, listed by `list` when a row is first asked for, with
    // the counts of their records, which serve the aggregates that add up every row without
    // reading the rows.
    AggregateRows(u32 width, u32 count, Lister list, std::shared_ptr<const RecordCounts> counts);

    u32 get_Width() const noexcept { return mWidth; }
    u32 get_RowCount() const noexcept {
        if (!mPending) return static_cast<u32>(mRecIDs.size() / mWidth);
        if (mUncounted) CountPending();
        return mPendingCount;
    }
    // Whether the list of rows is made.
    bool get_IsListed() const noexcept { return !mPending; }
    // Row `position`, counted from 1.
    std::span<const RecID> Row(u32 position) const {
        if (mPending) ListRows();
        return {mRecIDs.data() + static_cast<size_t>(position - 1) * mWidth, mWidth};
    }
    // Appends a row of `get_Width` RecIDs.
    void AppendRow(std::span<const RecID> row);
    void Reserve(u32 rows) { mRecIDs.reserve(static_cast<size_t>(rows) * mWidth); }
    // The RecIDs of all rows, row after row.
    const std::vector<RecID>& get_RecIDs() const {
        if (mPending) ListRows();
        return mRecIDs;
    }
    std::vector<RecID>& RecIDsForChange() {
        if (mPending) ListRows();
        return mRecIDs;
    }

    // The records behind the rows and their groups, when the rows are records of one table;
    // null otherwise.
    const RecordGroups* get_RecordGroups() const noexcept { return mGroups.get(); }
    void put_RecordGroups(std::shared_ptr<const RecordGroups> groups) { mGroups = std::move(groups); }
    // The rows that hold each RecID at `place` of a row (from 1), or null when not counted.
    const std::vector<u32>* get_RecordCounts(u32 place) const noexcept {
        if (!mCounts || place >= mCounts->size() || (*mCounts)[place].empty()) return nullptr;
        return &(*mCounts)[place];
    }

private:
    void ListRows() const;
    void CountPending() const noexcept;

    u32 mWidth;
    // Until the rows are first asked for, what lists them, and their count; the members of a
    // set of records are counted only when the count is first asked for.
    mutable Lister mPending;
    mutable u32 mPendingCount = 0;
    mutable smart_ptr<BitSet> mUncounted;
    mutable std::vector<RecID> mRecIDs;
    std::shared_ptr<const RecordGroups> mGroups;
    std::shared_ptr<const RecordCounts> mCounts;
};

// What an aggregate keeps for one group: a sum of integers (signed ones added as unsigned, so
// that wrapping at 64 bits is defined) or of doubles, and the count of values taken; MIN and
// MAX keep their best value so far in `integer` or `real`, once `count` is not 0.
struct AggregateTotals {
    u64 integer = 0;
    double real = 0.0;
    u32 count = 0;
    // How often the integer sum passed the ends of its 64 bits: +1 upward, -1 downward. A sum
    // with carries is one that SUM cannot give, and AVG adds them back.
    i32 carries = 0;

    void AddSigned(i64 value) noexcept {
        i64 sum = static_cast<i64>(integer);
        if (__builtin_add_overflow(sum, value, &sum)) carries += value > 0 ? 1 : -1;
        integer = static_cast<u64>(sum);
    }
    void AddUnsigned(u64 value) noexcept {
        if (__builtin_add_overflow(integer, value, &integer)) ++carries;
    }
    // The whole integer sum, carries and all, as a double.
    double SignedTotal() const noexcept { return static_cast<double>(static_cast<i64>(integer)) + carries * 0x1p64; }
    double UnsignedTotal() const noexcept { return static_cast<double>(integer) + carries * 0x1p64; }
};

// Reads one aggregate argument row after row into one value, made before the walk:
//   a plain column   a value of the column's own class, read from the record of the column's
//                    table in the row; the field's current value is left alone
//   an expression    a nullable value of the expression's own data kind, so that SUM(a * 0.5)
//                    adds doubles and MAX(CHAR_LENGTH(s)) compares numbers
// Over a row of one table the argument is evaluated for that RecID; over a joined row every
// column below is first put on its own table's record, a missing side reading NULL.
class ArgumentReader {
public:
    explicit ArgumentReader(I_ENode& argument);

    // The argument's value for the row; valid until the next read.
    const I_Value& Read(std::span<const RecID> row);
    // The value before any read, of the class every read gives.
    const I_Value& get_Holder() const noexcept { return *mHolder; }
    bool IsField() const noexcept { return mFieldEx != nullptr; }

private:
    void Evaluate(RecID rec);

    I_ENode& mArgument;
    I_FieldEx* mFieldEx = nullptr;  // held by the leaf, which the aggregate holds
    u32 mJoinIndex = 0;
    ENodeDataType mKind = kDataUnknown;
    bool mUnsigned = false;
    smart_ptr<I_Value> mHolder;
    std::u16string mText;  // the buffer of a text expression, kept between rows
};

// The set of the distinct non-NULL values an aggregate has taken, in any order of arrival.
// Numbers are kept by value in a hash set (integers of one sign by their bits, reals by their
// double, with 0.0 and -0.0 one value); other values as copies ordered by their own
// comparison, which is the collation for texts.
// How a value of a category is kept when values are compared or counted by their bits: dates and
// date-times as signed numbers, times as unsigned ones; texts and the rest as values.
enum class ENumberStore : u8 { kSigned, kUnsigned, kReal, kOther };
ENumberStore NumberStoreOf(VALUE_CATEGORY category) noexcept;

class DistinctValues {
public:
    explicit DistinctValues(const I_Value& prototype);

    // Whether `value` (not NULL) is new; a new value is remembered.
    bool Take(const I_Value& value);

private:
    struct ByCompare {
        using is_transparent = void;
        bool operator()(const smart_ptr<I_Value>& a, const smart_ptr<I_Value>& b) const { return a->Compare(*b) < 0; }
        bool operator()(const smart_ptr<I_Value>& a, const I_Value* b) const { return a->Compare(*b) < 0; }
        bool operator()(const I_Value* a, const smart_ptr<I_Value>& b) const { return a->Compare(*b) < 0; }
    };
    using EStore = ENumberStore;

    EStore mStore;
    std::unordered_set<u64> mNumbers;
    std::set<smart_ptr<I_Value>, ByCompare> mOthers;
};

// The base of every SQL set function. It is an expression node of the SQL layer: a function
// node with the `I_SqlNode` face, one count for all its faces.
//
// The grouping builder drives it in three steps. Once per execution it hands over the rows of
// the grouped input (`put_AggregateInput` with an `AggregateRows`); then for each group it
// gives the group's first and last row (`BindAggregate`, rows counted from 1, a last row of 0
// meaning a group without rows), and the node computes the group's result at once; the
// builder then reads that result (`get_Result`, or the getters when the aggregate sits inside
// a larger expression). Without rows (no input was handed over) the group is every record of
// the argument's table: the builder does so only for a query over one table whose rows it
// need neither filter nor sort, and then passes 1 and the table's record count.
//
// DISTINCT takes each distinct non-NULL value once, whatever the order of the rows.
class ENode_Func_Agr : public ENode_Func, public I_SqlNode {
public:
    void* QueryInterface(InterfaceID iid) noexcept override;

    void Execute(SqlEnvironment*, smart_ptr<Node_Explain>) override {}
    void Check(SqlEnvironment*) override {}

    bool IsAggregate() override { return true; }
    bool IsConstant() override { return false; }
    void BindAggregate(u32 first, u32 last) override;
    void put_AggregateInput(smart_ptr<I_Unknown> input) override;
    void put_AggregateOutput(smart_ptr<I_Unknown>) override {}
    // Prepares the arguments; an aggregate inside one is 0x42509.
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    smart_ptr<I_ENode> Simplify() override { return nullptr; }
    smart_ptr<I_Field> get_Field() override { return mArgField; }
    // The call as a message writes it: the function and its arguments, a column by its name and
    // anything else as "an expression", as in MAX(price) or CORR(x, an expression).
    std::u16string WrittenCall();

    // The last group's result, as a constant of that value would answer.
    i32 get_Long(RecID) override;
    i64 get_LLong(RecID) override;
    double get_Double(RecID) override;
    std::optional<String> get_String(RecID, i32 limit) override;
    UChar* CopyString(RecID, UChar* buffer, u32 capacity) override;
    u32 ComputeMaxLength(RecID) override;
    void ComputeLengthState() override;
    smart_ptr<I_Value> MakeValue() override;
    void Dump(I_OStream& stream) override;

    // The last group's result value, null before the first group.
    smart_ptr<I_Value> get_Result() const { return mResultValue; }
    // The argument at `index`, counted from 0; the caller keeps below the count.
    smart_ptr<I_ENode> get_Argument(u16 index) { return get_Child(static_cast<u32>(index) + 1); }
    i32 get_Kind() const noexcept { return mKind; }
    bool get_Distinct() const noexcept { return mDistinct; }
    // Whether a group of every row of the input is computed from the counts of its records
    // (`AggregateRows::get_RecordCounts`) without the rows: COUNT(*), and SUM, AVG and COUNT
    // without DISTINCT of a plain whole-number column; `place` is then the place in a row of
    // that column's table, 0 for COUNT(*).
    bool TakesRecordCounts(u32& place);

protected:
    explicit ENode_Func_Agr(bool distinct) : mDistinct(distinct) {}
    ENode_Func_Agr(smart_ptr<I_ENode> argument, bool distinct) : ENode_Func(std::move(argument)), mDistinct(distinct) {}
    ENode_Func_Agr(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, bool distinct)
        : ENode_Func(std::move(a1), std::move(a2)), mDistinct(distinct) {}
    ENode_Func_Agr(smart_ptr<I_ENode> argument, bool distinct, i32 kind)
        : ENode_Func(std::move(argument)), mDistinct(distinct), mKind(kind) {}
    ~ENode_Func_Agr() override = default;

    // Computes the result of the group `mFirstRow` to `mLastRow`.
    virtual void ComputeGroup() = 0;

    // The rows of the current group in order, each given to `visit` as a span of RecIDs: the
    // group's rows of the input, or every record of the argument's table as a row of one.
    template <class Visit>
    void ForEachRow(Visit&& visit) const;
    // Rows in the current group: the bounds' span, 0 for a group without rows.
    u32 get_GroupSize() const noexcept { return HasRows() ? mLastRow - std::max<u32>(mFirstRow, 1) + 1 : 0; }
    bool HasRows() const noexcept { return mLastRow != 0 && mFirstRow <= mLastRow; }
    bool InGroupMode() const noexcept { return bool(mGroupRows); }
    // Whether rows can be walked: an input, or a table to walk.
    bool CanWalk() const noexcept { return mGroupRows || mArgTable; }

    // The walk over the argument's column, when the input's groups can be computed in one: the
    // argument is a plain number column of the table whose records the rows are, and the
    // aggregate takes no DISTINCT. Decided once per input.
    const NumberColumn* get_WalkColumn();
    // The input's groups, while there is a walk column.
    const RecordGroups& get_WalkGroups() const noexcept { return *mGroupRows->get_RecordGroups(); }
    u32 get_WalkGroupCount() const noexcept;
    // The index of the current group among the input's record groups; kNoGroup when the
    // bounds are no whole group of them (or there is no walk column).
    static constexpr u32 kNoGroup = ~u32(0);
    u32 get_WalkGroupIndex() const noexcept;
    // Calls `visit(group, value)` for every non-NULL value of the walk column, in record order,
    // `value` being i64, u64 or double by the column's kind.
    template <class Visit>
    void WalkColumn(Visit&& visit) const;

    // The totals of `group`; the first call after a new input has `fill` compute the totals of
    // every group, given the vector of one entry per group.
    template <class Fill>
    const AggregateTotals& TotalsOf(u32 group, Fill&& fill) {
        if (mWalkTotals.empty()) {
            mWalkTotals.resize(get_WalkGroupCount());
            fill(mWalkTotals);
        }
        return mWalkTotals[group];
    }
    // The sum and count of the current group's values from a walk that adds up every group at
    // once, or from the group's rows read in runs of the argument's column; null when neither
    // serves the group.
    const AggregateTotals* get_WalkedSums();
    // After `get_WalkedSums` answered: the kind of the column it read.
    NumberColumn::EKind get_WalkedKind() const noexcept { return mWalkedKind; }

    // Replaces the result and sets the NULL flag from it. A real beyond the largest double is
    // refused with 0x62507, naming the call.
    void put_Result(smart_ptr<I_Value> value);
    // A NULL result of the class of `prototype`.
    void put_NullResult(const I_Value& prototype);

    const bool mDistinct;
    i32 mKind = 0;
    smart_ptr<I_TableEx> mArgTable;
    smart_ptr<I_Field> mArgField;
    smart_ptr<AggregateRows> mGroupRows;
    u32 mFirstRow = 0;
    u32 mLastRow = 0;
    smart_ptr<I_Value> mResultValue;

private:
    enum class EWalk : u8 { kUndecided, kNone, kReady };
    // The sums of the rows of the current group, read through the argument's column: the
    // column of any table of the rows, a NULL where a row holds no record of that table.
    const AggregateTotals* get_RowSums();
    template <class T>
    void AddRows(AggregateTotals& totals);
    // Gives `add` the values of `count` rows from `row` on, a block of rows at a time.
    template <class T, class Add>
    void AddScattered(const RecID* row, size_t count, Add& add) const;
    // The totals of every row from the counts of the column's records, the whole column read.
    template <class T>
    void AddCounted(const std::vector<u32>& counts, AggregateTotals& totals) const;

    EWalk mWalk = EWalk::kUndecided;
    std::optional<NumberColumn> mWalkColumn;
    std::vector<AggregateTotals> mWalkTotals;
    NumberColumn::EKind mWalkedKind = NumberColumn::EKind::kSigned;

    // The road of `get_RowSums`, decided once per input.
    EWalk mRowRoad = EWalk::kUndecided;
    std::optional<NumberColumn> mRowColumn;
    u32 mRowTable = 0;  // the place of the column's RecID in a row, from 1; 0 for none
    // The whole column, read once for an input of at least half as many rows as its table has
    // records.
    bool mDense = false;
    // Whether the rows come with the counts of the column's records, for a group of every row.
    bool mCounted = false;
    std::vector<u64> mDenseIntegers;
    std::vector<double> mDenseReals;
    std::vector<u8> mDenseNulls;
    AggregateTotals mRowTotals;
};

template <class Visit>
void ENode_Func_Agr::WalkColumn(Visit&& visit) const {
    const RecordGroups& groups = get_WalkGroups();
    const std::vector<u32>& groupOf = groups.groupOf;
    const auto walk = [&](auto&& step) {
        switch (mWalkColumn->get_Kind()) {
            case NumberColumn::EKind::kSigned:
                mWalkColumn->ForEach<i64>(*groups.records, step);
                return;
            case NumberColumn::EKind::kUnsigned:
                mWalkColumn->ForEach<u64>(*groups.records, step);
                return;
            case NumberColumn::EKind::kReal:
                mWalkColumn->ForEach<double>(*groups.records, step);
                return;
        }
    };
    if (groupOf.empty())
        walk([&](u32, auto value) { visit(0u, value); });
    else
        walk([&](u32 position, auto value) { visit(groupOf[position], value); });
}

template <class Visit>
void ENode_Func_Agr::ForEachRow(Visit&& visit) const {
    if (!HasRows()) return;
    if (mGroupRows) {
        const u32 last = std::min(mLastRow, mGroupRows->get_RowCount());
        for (u32 i = mFirstRow == 0 ? 1 : mFirstRow; i <= last; ++i) visit(mGroupRows->Row(i));
        return;
    }
    if (!mArgTable) return;
    const smart_ptr<BitSet> records = mArgTable->SelectAllRecords();
    if (!records) return;
    records->ForEach_1_Bit([&](RecID rec) { visit(std::span<const RecID>(&rec, 1)); });
}

}  // namespace kor::ksql
