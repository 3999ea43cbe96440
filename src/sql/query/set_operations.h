#pragma once

#include "kor/database.h"
#include "kor/table.h"

namespace kor::ksql {

// The set operators of query expressions.
enum class ESetOperator : u8 {
    kUnion,
    kExcept,
    kIntersect,
};

// The rows of two query results combined by a set operator, in a new result table: a derived
// table without a name, never one of the database's user tables, in RAM while the operands
// hold 1000 rows or fewer together and as the database's tables are above.
//
// The columns are the left operand's, each of the wider type of the pair; operands whose
// columns do not pair up fail with 0x80508 before any row is written. Rows compare as whole
// rows of values (NULL equals NULL): UNION ALL keeps every row of both operands, left first;
// the others take each operand's rows in any order and give
//   UNION          each row of either operand once
//   EXCEPT         each left row that the right operand lacks, once
//   EXCEPT ALL     a row m times on the left and k on the right, max(m - k, 0) times
//   INTERSECT      each row of both operands, once
//   INTERSECT ALL  a row m times on the left and k on the right, min(m, k) times
smart_ptr<I_TableEx> CombineQueryResults(I_DatabaseEx& database, ESetOperator op, bool all,
                                         const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right);

}  // namespace kor::ksql
