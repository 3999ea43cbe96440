/*
 * Decides whether the bound markers of a SELECT all stand in its WHERE as values compared with
 * plain columns of a matching type. MarkersAreComparedValues first turns away the statement shapes
 * it does not handle, then lets MarkerPlaces walk the condition. The walk ticks off each
 * well-placed marker by number and raises one flag for a misplaced one. The answer is yes when the
 * flag is down and every number from 1 to the count is ticked, so a marker that the walk never
 * meets also gives no.
 */
#include "sql/query/compared_markers.h"

#include <vector>

#include "kor/enode.h"
#include "kor/field.h"
#include "search/predicates/comparisons.h"
#include "search/predicates/enode_pred.h"
#include "search/predicates/set_predicates.h"
#include "sql/expressions/bound_parameter.h"
#include "sql/query/query_expr.h"
#include "sql/query/select_statement.h"
#include "sql/query/table_expr.h"
#include "sql/query/table_ref.h"

namespace kor::ksql {

namespace {

bool IsNumberType(VALUE_TYPE type) {
    // The range test relies on the integer types lying side by side in VALUE_TYPE, from kTypeByte
    // to kTypeULLong.
    return (type >= kTypeByte && type <= kTypeULLong) || type == kTypeFloat || type == kTypeDouble;
}

bool IsTextType(VALUE_TYPE type) { return type == kTypeString || type == kTypeVarChar || type == kTypeText; }

ENode_Const_Bind* AsMarker(I_ENode* node) { return dynamic_cast<ENode_Const_Bind*>(node); }

// Finds the markers of a checked WHERE and where they stand.
class MarkerPlaces {
public:
    // Marker numbers start at 1, so there is one slot more than `count` and slot 0 stays unused.
    explicit MarkerPlaces(u32 count) : mSeen(count + 1, false) {}

    // Every marker seen, each in a place that reads it as a compared value.
    bool AllCompared() const {
        if (mStray) return false;
        for (size_t n = 1; n < mSeen.size(); ++n)
            if (!mSeen[n]) return false;
        return true;
    }

    // Goes down through AND, OR and NOT, and judges each condition below them by itself. In `a = ?
    // AND b < ?` both comparisons are reached separately, and each can tick its own marker.
    void Walk(I_ENode& node) {
        ENode_Pred* predicate = AsPredicate(&node);
        const EPredKind kind = predicate ? predicate->get_PredKind() : kPredOther;
        switch (kind) {
            case kPredAnd:
            case kPredOr:
            case kPredNot:
                for (u32 i = 1; i <= node.get_ChildCount(); ++i)
                    if (const smart_ptr<I_ENode> child = node.get_Child(i)) Walk(*child);
                return;
            case kPredBetween:
                if (node.get_ChildCount() == 3) {
                    const smart_ptr<I_ENode> tested = node.get_Child(1);
                    // The tested operand must not be a marker itself: `? BETWEEN a AND b` leaves
                    // the switch and ends in LookForStrays, which refuses it.
                    if (tested && !AsMarker(tested.get())) {
                        for (u32 i = 2; i <= 3; ++i)
                            if (const smart_ptr<I_ENode> bound = node.get_Child(i)) TakeBound(*bound, *tested);
                        return;
                    }
                }
                break;
            case kPredIn:
                if (auto* in = dynamic_cast<ENode_Pred_In*>(predicate); in && in->get_LeftOperand()) {
                    I_ENode& tested = *in->get_LeftOperand();
                    if (!AsMarker(&tested)) {
                        // The children are taken as the items of the list; the tested operand is
                        // reached through get_LeftOperand.
                        for (u32 i = 1; i <= node.get_ChildCount(); ++i)
                            if (const smart_ptr<I_ENode> item = node.get_Child(i)) TakeBound(*item, tested);
                        return;
                    }
                }
                break;
            default:
                break;
        }
        // The six comparisons; one still without a form of its own chooses one at each
        // evaluation.
        if (kind >= kPredLess && kind <= kPredEqual && node.get_ChildCount() == 2 &&
            !dynamic_cast<ENode_Pred_CmpOp_Desc*>(predicate)) {
            const smart_ptr<I_ENode> left = node.get_Child(1);
            const smart_ptr<I_ENode> right = node.get_Child(2);
            // Either side may be the marker. For `price > ?` the first call fails because `price`
            // is no marker, and the second ticks the marker on the right.
            if (left && right && (Compared(*left, *right) || Compared(*right, *left))) return;
        }
        // Whatever was not accepted above ends here, so a marker in any other kind of condition,
        // or beside a column of the wrong type, counts as misplaced.
        LookForStrays(node);
    }

private:
    // Whether `value` is a marker compared with the column `column`; it is then seen.
    bool Compared(I_ENode& value, I_ENode& column) {
        ENode_Const_Bind* marker = AsMarker(&value);
        if (!marker || !Fits(*marker, column)) return false;
        See(*marker);
        LookForStrays(column);
        return true;
    }

    // A bound of BETWEEN or an item of IN: a marker there must fit the tested column.
    void TakeBound(I_ENode& value, I_ENode& tested) {
        if (!Compared(value, tested)) LookForStrays(value);
    }

    // The other side must be a bare field without a special tag; an expression such as `a + 1`
    // does not qualify. The types must also agree: an integer marker fits a double column, but a
    // string marker does not fit a numeric one. Marker types other than integer, double and string
    // are refused.
    static bool Fits(ENode_Const_Bind& marker, I_ENode& column) {
        if (column.get_NodeKind() != kNodeField || column.get_SpecialTag() != kTagNone) return false;
        const smart_ptr<I_Field> field = column.get_Field();
        if (!field) return false;
        switch (marker.get_DataType()) {
            case kDataInteger:
            case kDataDouble:
                return IsNumberType(field->get_Type());
            case kDataString:
                return IsTextType(field->get_Type());
            default:
                return false;
        }
    }

    void See(ENode_Const_Bind& marker) {
        const u32 number = marker.get_Number();
        // Keeps the index within mSeen: with a count of 2 the slots are 0 to 2, so number 3 raises
        // the flag instead of being written.
        if (number == 0 || number >= mSeen.size())
            mStray = true;
        else
            mSeen[number] = true;
    }

    // Any marker in `node` stands where its value may shape the plan.
    void LookForStrays(I_ENode& node) {
        if (AsMarker(&node)) {
            mStray = true;
            return;
        }
        // The left operand of IN is visited explicitly, in addition to the children, so that a
        // marker in it is noticed.
        if (auto* in = dynamic_cast<ENode_Pred_In*>(&node); in && in->get_LeftOperand())
            LookForStrays(*in->get_LeftOperand());
        for (u32 i = 1; i <= node.get_ChildCount(); ++i)
            if (const smart_ptr<I_ENode> child = node.get_Child(i)) LookForStrays(*child);
    }

    std::vector<bool> mSeen;
    bool mStray = false;
};

}  // namespace

// `statement` must already be checked. Anything but a plain SELECT with a WHERE gives false, even
// when `count` is 0. Markers outside the WHERE need no search of their own: in `SELECT ? FROM t
// WHERE a = ?`, with markers 1 and 2, the walk ticks just number 2, and the empty slot 1 makes the
// answer false.
bool MarkersAreComparedValues(I_SqlNode& statement, u32 count) {
    auto* select = dynamic_cast<Node_Select*>(&statement);
    if (!select) return false;
    auto* query = dynamic_cast<Node_QuerySelect*>(select->get_Query().get());
    if (!query || query->get_Pivot()) return false;
    const smart_ptr<Node_TableExpr>& table = query->get_TableExpr();
    if (!table || table->get_ResolveLate() || !table->get_Where()) return false;
    MarkerPlaces places(count);
    places.Walk(*table->get_Where());
    return places.AllCompared();
}

}  // namespace kor::ksql
