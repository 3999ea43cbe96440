#include "sql/query/query_walker.h"

#include <algorithm>
#include <limits>

#include "expressions/factories/expression_factories.h"
#include "expressions/name_lists.h"
#include "kshared/base/exception.h"
#include "sql/core/sql_errors.h"

namespace kor::ksql {

smart_ptr<Node_QueryValues::Rows> MakeValueRows() {
    return smart_ptr<Node_QueryValues::Rows>(new Node_QueryValues::Rows);
}

smart_ptr<SelectElementList> MakeSelectElements() { return smart_ptr<SelectElementList>(new SelectElementList); }

smart_ptr<TableRefList> MakeTableRefs() { return smart_ptr<TableRefList>(new TableRefList); }

smart_ptr<OrderByList> MakeOrderByList() { return smart_ptr<OrderByList>(new OrderByList); }

void MarkPivot(const smart_ptr<Node_QueryExpr>& query, bool pivot) {
    if (auto* select = dynamic_cast<Node_QuerySelect*>(query.get())) select->put_Pivot(pivot);
}

u32 ParseLimitNumber(const std::string& digits) {
    // A count stops at the largest signed 32-bit number, more rows than a table holds; so it
    // never meets "no limit", which is written by leaving LIMIT out.
    constexpr u64 kLargestCount = std::numeric_limits<i32>::max();
    u64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') throw xDataSQLError(0x22023, String(digits.c_str()));
        value = std::min(value * 10 + static_cast<u64>(c - '0'), kLargestCount);
    }
    return static_cast<u32>(value);
}

u32 ParseSortPosition(const std::string& digits) {
    // A position as large as a count can reach names no column of any select list: the message
    // names it as written, not as the count it stops at.
    const u32 position = ParseLimitNumber(digits);
    if (position == static_cast<u32>(std::numeric_limits<i32>::max()))
        throw xFieldError(0x8050B, String(digits.c_str()));
    return position;
}

namespace {

// The name that USING qualifies a side's column with: that of the table the left side ends
// with, or the one the right side starts with. A table with an alias is known by the alias
// alone, so the alias qualifies; it also tells the two sides of a self-join apart.
std::string SideTableName(const smart_ptr<Node_TableRef>& side, bool last) {
    if (auto* join = dynamic_cast<Node_Table_Join*>(side.get()))
        return SideTableName(last ? join->get_RightItem() : join->get_LeftItem(), last);
    if (Node_Table_Join* nested = AsNestedJoin(side.get()))
        return SideTableName(smart_ptr<Node_TableRef>(nested), last);
    if (auto* table = dynamic_cast<Node_Table_NonJoin*>(side.get()))
        return table->get_Alias().empty() ? table->get_TableName() : table->get_Alias();
    return {};
}

}  // namespace

smart_ptr<Node_TableRef> CreateTableJoin(smart_ptr<Node_TableRef> left, smart_ptr<Node_TableRef> right,
                                         smart_ptr<Node_JoinSpec> spec, bool natural, u32 kind) {
    if (!spec) spec = CreateJoinSpec(nullptr);
    spec->put_Kind(kind);
    if (natural) spec->put_Natural();
    return smart_ptr<Node_TableRef>(new Node_Table_Join(std::move(left), std::move(right), std::move(spec)));
}

smart_ptr<Node_JoinSpec> CreateJoinSpec(smart_ptr<I_ENode> condition) {
    return smart_ptr<Node_JoinSpec>(new Node_JoinSpec(kJoinInner, std::move(condition)));
}

smart_ptr<Node_JoinSpec> CreateJoinUsingCondition(const smart_ptr<Node_TableRef>& left,
                                                  const smart_ptr<Node_TableRef>& right,
                                                  const smart_ptr<Name_List>& columns) {
    // A join step matches one pair of columns: several are refused, as ON with several
    // equalities is.
    if (!columns || columns->get_Names().get_Count() != 1)
        throw xKSQL_Semantic(
            0x55000, "USING takes one column: join on one of them (USING (a)) and compare the others in WHERE.");
    const std::string column = columns->get_Names().get_Item(1).toUTF8();
    return CreateJoinSpec(MakeCompare(MakeFieldRefByName(SideTableName(left, true), column), kCompareEqual,
                                      MakeFieldRefByName(SideTableName(right, false), column)));
}

}  // namespace kor::ksql
