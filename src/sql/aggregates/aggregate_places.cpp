#include "sql/aggregates/aggregate_places.h"

#include "sql/core/sql_errors.h"

namespace kor::ksql {

namespace {

// Deeper than any tree the walker builds; a tree past it is left to the walk's own limit.
constexpr u32 kDeepestTree = 10000;

bool HoldsAggregate(I_ENode& node, u32 depth) {
    if (node.IsAggregate()) return true;
    if (depth > kDeepestTree) return false;
    for (u32 i = 1, n = node.get_ChildCount(); i <= n; ++i) {
        const smart_ptr<I_ENode> child = node.get_Child(i);
        if (child && HoldsAggregate(*child, depth + 1)) return true;
    }
    return false;
}

}  // namespace

bool ContainsAggregate(const smart_ptr<I_ENode>& tree) { return tree && HoldsAggregate(*tree, 0); }

void RefuseAggregate(const smart_ptr<I_ENode>& tree, const char* whatWorks) {
    if (ContainsAggregate(tree)) throw xSyntaxOrAccessSQLError(0x42510, whatWorks);
}

}  // namespace kor::ksql
