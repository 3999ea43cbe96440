/*
 * Chooses the predicate node for comparisons, null tests, BETWEEN and IN over rows. Comparison and
 * BETWEEN first check that their rows are equally wide, and a longer IN checks its list against
 * the tested row. Rows of one element then go to the scalar factories, and longer ones become the
 * row nodes. An IN list is gathered beforehand, one listed row at a time, into a flat array.
 */
#include "sql/expressions/predicate_factories.h"

#include "expressions/factories/expression_factories.h"
#include "frame/error_codes.h"
#include "search/predicates/comparisons.h"
#include "search/predicates/logical_predicates.h"
#include "sql/core/sql_errors.h"
#include "sql/core/width_mismatch.h"
#include "sql/expressions/row_predicates.h"
#include "sql/expressions/subqueries.h"

namespace kor::ksql {

namespace {

// A null row counts as width 0, so a missing row and an empty one fail the same width tests.
u32 Width(const smart_ptr<ENodeRow>& row) noexcept { return row ? row->get_Count() : 0; }

// Positions count from 1. The row must not be null, so callers test its width first.
smart_ptr<I_ENode> First(const smart_ptr<ENodeRow>& row) { return row->get_Item(1); }

// A subquery in parentheses is a row of one element, whatever columns it gives.
bool IsSubquery(const smart_ptr<ENodeRow>& row) {
    return Width(row) == 1 && dynamic_cast<ENode_QExpr*>(First(row).get()) != nullptr;
}

void RequireEqualWidths(const smart_ptr<ENodeRow>& a, const smart_ptr<ENodeRow>& b) {
    // Tested before the general mismatch: (a, b) = (SELECT x, y FROM t) has widths 2 and 1, and
    // would otherwise be reported as a bare difference in width.
    if (Width(a) != Width(b) && (IsSubquery(a) || IsSubquery(b)))
        throw xFeatureError(err::kFeatureNotSupported,
                            String("a row of several values compared with a subquery; compare it with the "
                                   "subquery's rows by IN, ANY or ALL, as in (a, b) IN (SELECT x, y FROM t)"));
    // Two empty rows agree in width but are refused too, so past this point both rows exist and
    // hold at least one element.
    if (Width(a) != Width(b) || Width(a) == 0) ThrowWidthMismatch(Width(b), Width(a));
}

}  // namespace

smart_ptr<I_ENode> CreateRowComparePredicate(smart_ptr<ENodeRow> left, smart_ptr<ENodeRow> right, i32 opCode) {
    RequireEqualWidths(left, right);
    if (Width(left) == 1) return MakeComparison(First(left), First(right), opCode);
    if (opCode < kPredLess || opCode > kPredEqual) throw xFeatureError(err::kFeatureNotSupported, String("row join"));
    // The row node would treat <> as an ordering, where a NULL in the first pair already gives
    // UNKNOWN. Through =, (NULL, 1) <> (2, 3) is TRUE, since the second pair is known to differ.
    if (opCode == kPredNotEqual)
        return make_counted<ENode_Pred_Not>(make_counted<ENode_Pred_Row_Compare>(*left, *right, kPredEqual));
    return make_counted<ENode_Pred_Row_Compare>(*left, *right, opCode);
}

smart_ptr<I_ENode> CreateRowIsNullPredicate(smart_ptr<ENodeRow> row, bool isNot) {
    if (Width(row) == 1) return MakeIsNull(First(row), isNot);
    return make_counted<ENode_Pred_Row_IsNull>(std::move(row), isNot);
}

smart_ptr<I_ENode> CreateRowBetweenPredicate(smart_ptr<ENodeRow> row, smart_ptr<ENodeRow> low, smart_ptr<ENodeRow> high,
                                             bool isNot) {
    RequireEqualWidths(row, low);
    RequireEqualWidths(row, high);
    if (Width(row) == 1) return MakeBetween(First(row), First(low), First(high), isNot);
    return make_counted<ENode_Pred_Row_Between>(*row, *low, *high, isNot);
}

smart_ptr<I_ENode> CreateRowInPredicate(smart_ptr<ENodeRow> row, smart_ptr<ENodeRow> values, bool isNot) {
    const u32 width = Width(row);
    if (width == 1) return MakeIn(First(row), std::move(values), isNot);
    // The zero width must be caught before the modulo. With width 2, a list of 5 elements leaves a
    // remainder of 1 and is refused.
    if (width == 0 || Width(values) == 0 || Width(values) % width != 0)
        ThrowWidthMismatch(Width(values), "a multiple of " + std::to_string(width) + " columns");
    return make_counted<ENode_Pred_Row_In>(*row, *values, isNot);
}

void AppendInListRow(ENodeRow& values, const ENodeRow& listed, u32 width) {
    // Each row is checked as it is added, because the total cannot show the error: rows of 1 and 3
    // elements make 4, which passes as two rows of 2.
    if (listed.get_Count() != width) ThrowWidthMismatch(listed.get_Count(), width);
    for (const smart_ptr<I_ENode>& element : listed) values.AddItem(element);
}

}  // namespace kor::ksql
