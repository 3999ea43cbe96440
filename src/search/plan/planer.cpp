// The planner: from a condition tree to a tree of plan nodes, node by node from the root.
//
// The planner reads the tree and never writes it: every list it works through is its own, so
// the same condition can be planned again, for a cached statement, a view, a procedure or a
// trigger. A predicate that no builder turns into a leaf is scanned, so nothing is dropped.

#include "search/plan/planer.h"

#include <vector>

#include "expressions/current_markers.h"
#include "expressions/fields/pointed_field.h"
#include "fields/search_keys.h"
#include "frame/error_codes.h"
#include "kor/fld_string.h"
#include "kshared/base/exception.h"
#include "search/plan/null_leaf.h"
#include "search/plan/range_leaves.h"
#include "search/plan/scan_node.h"
#include "search/plan/value_leaves.h"

namespace kor {

namespace {

smart_ptr<PNode> MakeScan(Planer& planer, ENode_Pred& predicate) {
    return make_counted<PNode_Scan>(planer.get_Plan(), smart_ptr<ENode_Pred>(&predicate), false);
}

// An operand of AND, OR or NOT. Each operand must be a predicate: leaving one out would widen
// or narrow the answer.
smart_ptr<PNode> MakeOperandPNode(Planer& planer, const smart_ptr<I_ENode>& operand) {
    smart_ptr<PNode> node = operand ? planer.MakePNode(operand) : nullptr;
    if (!node) throw xInternalError(err::kNullArgument, String("Planer::MakePNode"));
    return node;
}

ENode_Pred& PredicateOf(const smart_ptr<I_ENode>& operand) {
    ENode_Pred* predicate = AsPredicate(operand.get());
    if (predicate == nullptr) throw xInternalError(err::kNullArgument, String("Planer::MakePNode"));
    return *predicate;
}

std::vector<smart_ptr<I_ENode>> OperandsOf(I_ENode& node) {
    const u32 count = node.get_ChildCount();
    std::vector<smart_ptr<I_ENode>> operands;
    operands.reserve(count);
    for (u32 i = 1; i <= count; ++i) operands.push_back(node.get_Child(i));
    return operands;
}

bool IsNumber(VALUE_CATEGORY category) noexcept {
    return category == kCategorySigned || category == kCategoryUnsigned || category == kCategoryReal;
}

// Whether a search of `field` for `value` answers exactly as the comparison with it does. An
// integer field's searches take a number by its true value (2.5 equals no Long, every Byte is
// below 300); a text field takes texts only; any other field takes a value only when its own
// conversion keeps it whole, so a Date field refuses a date-time after midnight and a Float
// field 0.1. A text on a field of another kind compares as that kind, which the scan does.
bool FieldTakesExactly(const I_FieldEx& field, const smart_ptr<I_Value>& value) {
    const VALUE_CATEGORY own = field.get_Value()->get_Category();
    const VALUE_CATEGORY given = value->get_Category();
    if (own == kCategoryString) return given == kCategoryString;
    if (given == kCategoryString) return false;
    WideInt low, high;
    if (IntegerLimitsOf(field.get_Type(), low, high)) return IsNumber(given);
    smart_ptr<I_Value> converted;
    try {
        converted = field.ConvertValue(value);
    } catch (const xException&) {
        return false;
    }
    return converted && !converted->get_IsNull() && converted->Compare(*value) == 0;
}

// CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP read the clock at each evaluation: a leaf
// would keep the moment of planning in a plan that runs again later.
bool ReadsTheClock(I_ENode& constant) {
    return dynamic_cast<ENode_Current_Date*>(&constant) != nullptr ||
           dynamic_cast<ENode_Current_Time*>(&constant) != nullptr ||
           dynamic_cast<ENode_Current_TimeStamp*>(&constant) != nullptr;
}

// The value of a constant for a leaf over `field`, or null when the predicate must be
// scanned: the constant gives no value, reads the clock, gives NULL (a parameter bound to
// NULL, 1 / 0), or the field cannot take it exactly.
smart_ptr<I_Value> LeafValueOf(const I_FieldEx& field, I_ENode& constant) {
    if (!constant.IsConstant() || ReadsTheClock(constant)) return nullptr;
    smart_ptr<I_Value> value = constant.MakeValue();
    if (!value || value->get_IsNull() || !FieldTakesExactly(field, value)) return nullptr;
    return value;
}

// Planning an OR over several fields, one group of operands at a time.

// Plans, in order, every pending operand that reads no single field, and takes it off the list.
void PlanFieldlessOperands(Planer& planer, std::vector<smart_ptr<I_ENode>>& pending, PNode_Pred_Or& node) {
    std::erase_if(pending, [&](const smart_ptr<I_ENode>& operand) {
        if (operand->get_Field()) return false;
        node.AddOperand(MakeOperandPNode(planer, operand));
        return true;
    });
}

// Gathers every pending operand over `field`, takes it off the list, and adds to the OR
// node the operands that were planned alone and then the merged leaf.
void PlanFieldGroup(Planer& planer, std::vector<smart_ptr<I_ENode>>& pending, const smart_ptr<I_Field>& field,
                    const smart_ptr<PNode_Pred_Or>& node) {
    OrAccumulators gathered;
    gathered.rest = node;
    std::erase_if(pending, [&](const smart_ptr<I_ENode>& operand) {
        if (operand->get_Field().get() != field.get()) return false;
        planer.CollectOrOperand(PredicateOf(operand), gathered);
        return true;
    });
    planer.MakeOrLeaf(gathered, query_interface<I_FieldEx>(field));
}

}  // namespace

smart_ptr<Plan> Planer::MakePlan() {
    if (!mCondition) return nullptr;
    mPlan = make_counted<Plan>(mTable);
    mPlan->put_Root(MakePNode(mCondition));
    return mPlan;
}

smart_ptr<PNode> Planer::MakePNode(const smart_ptr<I_ENode>& node) {
    ENode_Pred* predicate = AsPredicate(node.get());
    if (predicate == nullptr) return nullptr;
    if (predicate->IsConstant()) return MakeConstantPNode(*predicate);

    smart_ptr<PNode> made;
    switch (predicate->get_PredKind()) {
        case kPredLess:
        case kPredLessEqual:
        case kPredGreaterEqual:
        case kPredGreater:
            made = MakeRangePNode(*predicate);
            break;
        case kPredNotEqual:
            made = MakeNotEqualPNode(*predicate);
            break;
        case kPredEqual:
            made = MakeEqualPNode(*predicate);
            break;
        case kPredAnd:
            made = MakeAndPNode(*predicate);
            break;
        case kPredOr:
            made = MakeOrPNode(*predicate);
            break;
        case kPredNot:
            made = MakeNotPNode(*predicate);
            break;
        case kPredIsNull:
            made = MakeIsNullPNode(*predicate);
            break;
        case kPredBetween:
            made = MakeBetweenPNode(*predicate);
            break;
        case kPredIn:
            made = MakeInPNode(*predicate);
            break;
        case kPredLike:
            made = MakeLikePNode(*predicate);
            break;
        case kPredRegEx:
            made = MakeRegExPNode(*predicate);
            break;
        default:
            // Other predicates, the outer-join markers and EXISTS.
            break;
    }
    return made ? made : MakeScan(*this, *predicate);
}

smart_ptr<PNode> Planer::MakeConstantPNode(ENode_Pred& predicate) {
    const bool holds = predicate.get_Long(0) != 0;
    if (holds) return make_counted<PNode_Select_All>(get_Plan());
    return make_counted<PNode_Select_None>(get_Plan(), predicate.IsNull());
}

smart_ptr<PNode> Planer::MakeAndPNode(ENode_Pred& predicate) {
    smart_ptr<PNode_Pred_And> node = make_counted<PNode_Pred_And>(get_Plan());
    const u32 count = predicate.get_ChildCount();
    for (u32 i = 1; i <= count; ++i) node->AddOperand(MakeOperandPNode(*this, predicate.get_Child(i)));
    return node;
}

smart_ptr<PNode> Planer::MakeNotPNode(ENode_Pred& predicate) {
    return make_counted<PNode_Not>(get_Plan(), MakeOperandPNode(*this, predicate.get_Child(1)));
}

smart_ptr<PNode> Planer::MakeOrPNode(ENode_Pred& predicate) {
    if (smart_ptr<I_Field> field = predicate.get_Field()) return MakeOneFieldOrPNode(predicate, std::move(field));
    return MakeOrByFieldsPNode(predicate);
}

smart_ptr<PNode> Planer::MakeOneFieldOrPNode(ENode_Pred& predicate, smart_ptr<I_Field> field) {
    const smart_ptr<I_FieldEx> fieldEx = query_interface<I_FieldEx>(field);
    if (!fieldEx) return MakeOrByFieldsPNode(predicate);
    OrAccumulators gathered;
    const u32 count = predicate.get_ChildCount();
    for (u32 i = 1; i <= count; ++i) CollectOrOperand(PredicateOf(predicate.get_Child(i)), gathered);
    smart_ptr<PNode> leaf = MakeOrLeaf(gathered, fieldEx);
    if (gathered.rest) return gathered.rest;
    // Nothing was gathered nor planned: an OR without operands holds for no record.
    return leaf ? leaf : make_counted<PNode_Pred_Or>(get_Plan());
}

smart_ptr<PNode> Planer::MakeOrByFieldsPNode(ENode_Pred& predicate) {
    smart_ptr<PNode_Pred_Or> node = make_counted<PNode_Pred_Or>(get_Plan());
    // The operands in the order of their first appearance: each field's group, and the
    // operands that read no single field wherever the first of them stands.
    std::vector<smart_ptr<I_ENode>> pending = OperandsOf(predicate);
    for (const smart_ptr<I_ENode>& operand : pending)
        if (!operand) throw xInternalError(err::kNullArgument, String("Planer::MakePNode"));
    while (!pending.empty()) {
        if (const smart_ptr<I_Field> field = pending.front()->get_Field())
            PlanFieldGroup(*this, pending, field, node);
        else
            PlanFieldlessOperands(*this, pending, *node);
    }
    return node;
}

smart_ptr<PNode> Planer::MakeOrLeaf(OrAccumulators& gathered, smart_ptr<I_FieldEx> field) {
    const u32 values = gathered.values ? gathered.values->get_Count() : 0;
    const u32 ranges = gathered.ranges ? gathered.ranges->get_Count() : 0;
    smart_ptr<PNode> leaf;
    if (values == 1 && ranges == 0)
        leaf = make_counted<PNode_Field_Value>(get_Plan(), std::move(field), gathered.values->get_Item(1));
    else if (values != 0 && ranges != 0)
        leaf = make_counted<PNode_Field_AVR>(get_Plan(), std::move(field), gathered.values, gathered.ranges);
    else if (values != 0)
        leaf = make_counted<PNode_Field_AV>(get_Plan(), std::move(field), gathered.values);
    else if (ranges == 1)
        leaf = make_counted<PNode_Field_Range>(get_Plan(), std::move(field), gathered.ranges->get_Item(1));
    else if (ranges != 0)
        leaf = make_counted<PNode_Field_AR>(get_Plan(), std::move(field), gathered.ranges);
    if (leaf && gathered.rest) gathered.rest->AddOperand(leaf);
    return leaf;
}

// Value leaves and pointed fields.

namespace {

// The field of a comparison `left op right` when a value leaf can serve it, else null.
struct ComparisonParts {
    smart_ptr<I_Field> field;
    smart_ptr<I_ENode> left;
    smart_ptr<I_ENode> right;
};

// The parts of a comparison with a constant on its right; false when it must be scanned.
bool SplitComparison(ENode_Pred& predicate, ComparisonParts& parts) {
    parts.field = predicate.get_Field();
    if (!parts.field) return false;
    parts.left = predicate.get_Child(1);
    parts.right = predicate.get_Child(2);
    return parts.left && parts.right && parts.right->IsConstant();
}

bool IsStringField(const smart_ptr<I_Field>& field) { return query_interface<I_FldString>(field) != nullptr; }

// A pointed field reads a field of another table: it is told by its tag, whatever its kind,
// since its field is the target's and a leaf over it alone would search the wrong table.
bool IsPointedField(I_ENode& node) { return node.get_SpecialTag() == kTagPointedField; }

}  // namespace

smart_ptr<PNode> Planer::MakeEqualPNode(ENode_Pred& predicate) {
    ComparisonParts parts;
    if (!SplitComparison(predicate, parts)) return nullptr;
    if (IsPointedField(*parts.left)) {
        smart_ptr<I_FieldEx> target = query_interface<I_FieldEx>(parts.field);
        smart_ptr<PNode> inner = MakeValuePNode(target, parts.right);
        return inner ? MakePointPNode(std::move(inner), std::move(target), parts.left) : nullptr;
    }
    switch (parts.left->get_NodeKind()) {
        case kNodeField:
            return MakeValuePNode(query_interface<I_FieldEx>(parts.field), parts.right);
        case kNodeFunction:
            switch (parts.left->get_SpecialTag()) {
                case kTagLeft:
                    if (!IsStringField(parts.field)) return nullptr;
                    return MakeStartsWithPNode(predicate, parts.field, parts.left, parts.right);
                case kTagRight:
                    if (!IsStringField(parts.field)) return nullptr;
                    return MakeEndsWithPNode(predicate, parts.field, parts.left, parts.right);
                default:
                    return nullptr;
            }
        default:
            return nullptr;
    }
}

smart_ptr<PNode> Planer::MakeNotEqualPNode(ENode_Pred& predicate) {
    ComparisonParts parts;
    if (!SplitComparison(predicate, parts)) return nullptr;
    if (IsPointedField(*parts.left)) {
        smart_ptr<I_FieldEx> target = query_interface<I_FieldEx>(parts.field);
        smart_ptr<PNode> inner = MakeNotValuePNode(target, parts.right);
        return inner ? MakePointPNode(std::move(inner), std::move(target), parts.left) : nullptr;
    }
    switch (parts.left->get_NodeKind()) {
        case kNodeField:
            return MakeNotValuePNode(query_interface<I_FieldEx>(parts.field), parts.right);
        case kNodeFunction:
            switch (parts.left->get_SpecialTag()) {
                case kTagLocate:
                    if (!IsStringField(parts.field)) return nullptr;
                    return MakeContainsPNode(predicate, parts.field, parts.left, parts.right);
                default:
                    return nullptr;
            }
        default:
            return nullptr;
    }
}

smart_ptr<PNode> Planer::MakeValuePNode(smart_ptr<I_FieldEx> field, smart_ptr<I_ENode> constant) {
    if (!field || !constant) return nullptr;
    smart_ptr<I_Value> value = LeafValueOf(*field, *constant);
    if (!value) return nullptr;
    return make_counted<PNode_Field_Value>(get_Plan(), std::move(field), std::move(value));
}

smart_ptr<PNode> Planer::MakeNotValuePNode(smart_ptr<I_FieldEx> field, smart_ptr<I_ENode> constant) {
    if (!field || !constant) return nullptr;
    smart_ptr<I_Value> value = LeafValueOf(*field, *constant);
    if (!value) return nullptr;
    return make_counted<PNode_Field_NotValue>(get_Plan(), std::move(field), std::move(value));
}

smart_ptr<PNode> Planer::MakePointPNode(smart_ptr<PNode> inner, smart_ptr<I_FieldEx> target,
                                        smart_ptr<I_ENode> pointedField) {
    auto* pointed = dynamic_cast<ENode_Pointed_Field*>(pointedField.get());
    if (!inner || !target || pointed == nullptr) return nullptr;
    return make_counted<PNode_Field_Point>(get_Plan(), std::move(target), pointed->get_Link(),
                                           pointed->get_SourceTable(), std::move(inner));
}

}  // namespace kor
