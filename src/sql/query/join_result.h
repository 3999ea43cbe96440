#pragma once

#include <vector>

#include "expressions/environment/table_or_alias.h"
#include "kor/table.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"

namespace kor {
class ArraySet;
class Table_Join;
}  // namespace kor

namespace kor::ksql {

class Node_SelectList;
class SqlEnvironment;
struct JoinPlan;

// The name a column of a join's result takes in `table`: the written one, or when the table
// has a column of that name already, the name after the column's FROM entry
// ("people.name"), or by its place when that is taken too ("No_name" and the number).
String JoinColumnName(I_Table& table, const ArrayOfSmartPtrs<TableOrAlias>& from, u32 joinIndex, String name);

// Whether every column the select list shows is a column of a FROM table, whose values the
// rows' RecIDs reach.
bool ShowsStoredColumns(Node_SelectList& list);

// Keeps, of the rows (`width` RecIDs each, in join order), the first of each set of rows that
// show equal values in every column of the select list, which shows stored columns only:
// values compare by their fields' sort ranks, and a missing outer-join record as NULL. The
// pass takes time in step with the rows, so that DISTINCT orders and copies only rows that
// differ; past a bound of distinct rows (an eighth of the rows, at least 2^20) the rest stay as
// they are, each set's first among them. False, leaving the rows as they are, when a column
// has no ranks to compare.
bool KeepFirstOfEqualJoinRows(std::vector<RecID>& rows, u32 width, Node_SelectList& list);

// The result of a join whose select list shows stored columns only: a join table over
// `rows` (the plan's width of RecIDs a row, one per entry of `names`' FROM list), with one
// column per shown column. `order`, when given, names the rows to keep by their places, in
// result order (ORDER BY, DISTINCT, LIMIT and OFFSET applied); without it the rows stay as
// joined, cut by the statement's LIMIT and OFFSET. A cursor over the result reads the joined
// tables' current values and writes through to them.
//
// A computed column is worked out from the row's records at each read, as they are stored now,
// when its expression reads nothing but the joined tables' columns and literals and stays bound
// after the run (`names` is `env`: the run has no FROM list of its own). Any other reads the
// value the run gave it in `values`, a table of the run whose record r holds row r's
// select-list values, column by column: one that holds a subquery, a bound value, a variable,
// an outer column or the clock, and every one over a run's own FROM list, whose binding the
// run takes back. Neither kind takes a write.
//
// The table belongs to the database as a derived table; a cursor over it drops it when it
// closes. On a failure here it is dropped before the exception leaves.
smart_ptr<Table_Join> MakeJoinResult(SqlEnvironment& env, SqlEnvironment& names, const JoinPlan& plan,
                                     std::vector<RecID> rows, Node_SelectList& list, const smart_ptr<ArraySet>& order,
                                     const smart_ptr<I_TableEx>& values);

}  // namespace kor::ksql
