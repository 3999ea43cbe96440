#pragma once

#include <antlr/AST.hpp>

#include "kor/enode.h"

namespace kor::ksql {

// The node of a condition tree that is a bare value (a formula), or null when the condition
// is more than one value: SEARCH_CONDITION over one term, one factor without NOT, one test
// without IS, whose predicate is one EXPR.
antlr::RefAST LoneValueOf(const antlr::RefAST& condition);

// What is worked out from its own record alone, with no statement around it to run a query in.
enum class ERecordOnly { kFormula, kCheck };

// Refuses a tree that holds an aggregate or a subquery (a scalar one, EXISTS, IN or ANY/ALL over
// a query) where a formula or a check condition is defined.
void RefuseSubquery(const smart_ptr<I_ENode>& tree, ERecordOnly what);

// Makes the SQL layer the compiler of calculated fields' formulas and of CHECK conditions:
// each text is scanned, parsed and walked on its own, then bound with its table as the only
// entry of the FROM list. The engine installs them when it starts.
void InstallSqlCompilers() noexcept;

}  // namespace kor::ksql
