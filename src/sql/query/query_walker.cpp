#include "sql/query/query_walker.h"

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
    u64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') throw xDataSQLError(0x22023, String(digits.c_str()));
        value = value * 10 + static_cast<u64>(c - '0');
        // LIMIT and OFFSET count rows in 32 bits; "no limit" is written by leaving LIMIT out.
        if (value >= 0xFFFFFFFFull) throw xDataSQLError(0x22023, String(digits.c_str()));
    }
    return static_cast<u32>(value);
}

u32 ParseSortPosition(const std::string& digits) { return ParseLimitNumber(digits); }

}  // namespace kor::ksql
