#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kor/database.h"
#include "kor/enode.h"
#include "kor/table.h"
#include "sql/aggregates/aggregate_base.h"

namespace kor::ksql {

// One column of a grouped result: its name and the expression of its select element.
struct GroupedColumn {
    String name;
    smart_ptr<I_ENode> expression;
};

// The rows of a selection of one table: one for each record of `records`, in its order. Records
// in ascending order, each once, are also kept as a set beside the rows, for the aggregates and
// the grouping that walk a column in record order.
smart_ptr<AggregateRows> MakeRecordRows(const smart_ptr<I_TableEx>& table, const ArraySet& records);
// The same for records in ascending order, kept as they are: the set is shared, not copied.
// `count`, when given, is the number of its members, which are then never counted.
smart_ptr<AggregateRows> MakeRecordRows(const smart_ptr<I_TableEx>& table, const smart_ptr<BitSet>& records,
                                        std::optional<u32> count = std::nullopt);

// Refuses a grouping item that cannot bound a group: a link (0x0A000). Called by the check of
// a grouped query, before anything runs.
void CheckGroupingItem(const smart_ptr<I_ENode>& item);

// Builds the result table of a query with GROUP BY or with aggregates in its select list: one
// row for each group of the source rows, or exactly one row without GROUP BY, also over no
// rows at all. A short-lived object of one execution: it holds nothing of the statement's
// tree beyond the call, so a checked tree runs any number of times.
//
// The source rows are those the table expression left after WHERE: one RecID for each table
// of the FROM list (0 for the missing side of an outer join). The builder orders them by the
// grouping items' values (NULLs together and first, texts by their collation), so that only
// the grouping items bound a group and the groups come in the order of those values. It hands
// the ordered rows to every aggregate of the select list, then for each group passes the
// group's bounds and writes one row: an aggregate's result, or any other expression (a
// column, a constant, a bound value, a scalar subquery) evaluated at the group's first row.
//
// The result table is a derived table without a name, never one of the database's user
// tables; it lives in RAM up to 1000 rows and as the database's tables do above, and goes with
// the last reference to it (`DropTable` frees it at once). Its columns take the type each
// expression reports (`get_FieldType`), all nullable.
class GroupResult_Builder {
public:
    static constexpr u32 kRamRowLimit = 1000;

    // Borrows the two lists, which the caller keeps until `Build` returns.
    GroupResult_Builder(smart_ptr<I_DatabaseEx> database, smart_ptr<AggregateRows> source,
                        const std::vector<GroupedColumn>& columns, const std::vector<smart_ptr<I_ENode>>& groupBy);

    smart_ptr<I_TableEx> Build();

    // After `Build`: the source rows in group order and the first position of each group.
    const smart_ptr<AggregateRows>& get_SortedRows() const noexcept { return mSortedRows; }
    const std::vector<u32>& get_GroupStarts() const noexcept { return mGroupStarts; }

private:
    void SortForGrouping();
    // Groups by one integer column of few distinct values without ranking its values; false
    // when that road does not serve.
    bool GroupBySmallDomain();
    // Puts the source rows in group order, given each row's group and each group's size.
    void PlaceRows(std::vector<u32>& group, const std::vector<u32>& sizes);
    void CreateResultTable(u32 estimate);
    void BindAggregates();
    // Writes the row of the group of rows `first` to `last`; `firstRecord`, when given, is the
    // record of its first row.
    void FillRow(u32 first, u32 last, const RecID* firstRecord = nullptr);

    // One reader for each column that is not a bare aggregate, made once for all groups.
    std::vector<std::unique_ptr<ArgumentReader>> mReaders;

    smart_ptr<I_DatabaseEx> mDatabase;
    smart_ptr<AggregateRows> mSource;
    const std::vector<GroupedColumn>& mColumns;
    const std::vector<smart_ptr<I_ENode>>& mGroupBy;
    smart_ptr<I_TableEx> mResult;
    smart_ptr<AggregateRows> mSortedRows;
    std::vector<u32> mGroupStarts;
    std::vector<RecID> mFirstRecords;  // of each group, for rows of one table's records
};

}  // namespace kor::ksql
