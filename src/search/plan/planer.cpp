// The planner: from a condition tree to a tree of plan nodes, node by node from the root.
//
// The planner reads the tree and never writes it: every list it works through is its own, so
// the same condition can be planned again, for a cached statement, a view, a procedure or a
// trigger. A predicate that no builder turns into a leaf is scanned, so nothing is dropped.

#include "search/plan/planer.h"

#include <unordered_map>
#include <vector>

#include "expressions/fields/pointed_field.h"
#include "frame/error_codes.h"
#include "kor/fld_string.h"
#include "kshared/base/exception.h"
#include "search/plan/leaf_operands.h"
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

// The operands of an OR over several fields in groups, in the order of each group's first
// operand: one group for each field, and one for the operands that read no single field.
// One pass, whatever the number of fields.
struct OrGroup {
    smart_ptr<I_Field> field;  // null: the operands without a single field
    std::vector<smart_ptr<I_ENode>> operands;
};

std::vector<OrGroup> GroupOrOperands(I_ENode& predicate) {
    std::vector<OrGroup> groups;
    std::unordered_map<const I_Field*, size_t> groupOf;
    const u32 count = predicate.get_ChildCount();
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_ENode> operand = predicate.get_Child(i);
        if (!operand) throw xInternalError(err::kNullArgument, String("Planer::MakePNode"));
        smart_ptr<I_Field> field = operand->get_Field();
        const auto [place, added] = groupOf.try_emplace(field.get(), groups.size());
        if (added) groups.push_back(OrGroup{std::move(field), {}});
        groups[place->second].operands.push_back(std::move(operand));
    }
    return groups;
}

// Plans, in order, the operands that read no single field, each on its own.
void MoveFieldlessOrOperands(Planer& planer, const OrGroup& group, PNode_Pred_Or& node) {
    for (const smart_ptr<I_ENode>& operand : group.operands) node.AddOperand(MakeOperandPNode(planer, operand));
}

// Gathers the operands over one field and adds to the OR node those that were planned alone,
// then the merged leaf.
void MergeOrFieldGroup(Planer& planer, const OrGroup& group, const smart_ptr<PNode_Pred_Or>& node) {
    OrAccumulators gathered;
    gathered.rest = node;
    for (const smart_ptr<I_ENode>& operand : group.operands) planer.CollectOrOperand(PredicateOf(operand), gathered);
    planer.MakeOrLeaf(gathered, query_interface<I_FieldEx>(group.field));
}

}  // namespace

smart_ptr<Plan> Planer::MakePlan() {
    if (!mCondition) return nullptr;
    mPlan = make_counted<Plan>(mTable);
    mPlan->put_ReadsRunValues(ReadsRunValues(*mCondition));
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
    for (const OrGroup& group : GroupOrOperands(predicate)) {
        if (group.field)
            MergeOrFieldGroup(*this, group, node);
        else
            MoveFieldlessOrOperands(*this, group, *node);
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

namespace {

// `left = right` (or `<>` with `notEqual`) with a constant on the right: a value leaf over a
// field, the same leaf mapped back through a pointed field's link, or for a string field
// LEFT and RIGHT under `=` and LOCATE under `<>`; null otherwise, and the predicate is scanned.
smart_ptr<PNode> MakeEqualityPNode(Planer& planer, ENode_Pred& predicate, bool notEqual) {
    ComparisonParts parts;
    if (!SplitComparison(predicate, parts)) return nullptr;
    const auto valueLeaf = [&](smart_ptr<I_FieldEx> field) {
        return notEqual ? planer.MakeNotValuePNode(std::move(field), parts.right)
                        : planer.MakeValuePNode(std::move(field), parts.right);
    };
    if (IsPointedField(*parts.left)) {
        smart_ptr<I_FieldEx> target = query_interface<I_FieldEx>(parts.field);
        smart_ptr<PNode> inner = valueLeaf(target);
        return inner ? planer.MakePointPNode(std::move(inner), std::move(target), parts.left) : nullptr;
    }
    const ENodeKind kind = parts.left->get_NodeKind();
    if (kind == kNodeField) return valueLeaf(query_interface<I_FieldEx>(parts.field));
    if (kind != kNodeFunction || !IsStringField(parts.field)) return nullptr;
    switch (parts.left->get_SpecialTag()) {
        case kTagLeft:
            return notEqual ? nullptr : planer.MakeStartsWithPNode(predicate, parts.field, parts.left, parts.right);
        case kTagRight:
            return notEqual ? nullptr : planer.MakeEndsWithPNode(predicate, parts.field, parts.left, parts.right);
        case kTagLocate:
            return notEqual ? planer.MakeContainsPNode(predicate, parts.field, parts.left, parts.right) : nullptr;
        default:
            return nullptr;
    }
}

}  // namespace

smart_ptr<PNode> Planer::MakeEqualPNode(ENode_Pred& predicate) { return MakeEqualityPNode(*this, predicate, false); }

smart_ptr<PNode> Planer::MakeNotEqualPNode(ENode_Pred& predicate) { return MakeEqualityPNode(*this, predicate, true); }

smart_ptr<PNode> Planer::MakeValuePNode(smart_ptr<I_FieldEx> field, smart_ptr<I_ENode> constant) {
    if (!field || !constant) return nullptr;
    smart_ptr<I_Value> value = LeafConstant(*field, *constant);
    if (!value) return nullptr;
    return make_counted<PNode_Field_Value>(get_Plan(), std::move(field), std::move(value));
}

smart_ptr<PNode> Planer::MakeNotValuePNode(smart_ptr<I_FieldEx> field, smart_ptr<I_ENode> constant) {
    if (!field || !constant) return nullptr;
    smart_ptr<I_Value> value = LeafConstant(*field, *constant);
    if (!value) return nullptr;
    return make_counted<PNode_Field_NotValue>(get_Plan(), std::move(field), std::move(value));
}

smart_ptr<PNode> Planer::MakePointPNode(smart_ptr<PNode> inner, smart_ptr<I_FieldEx> target,
                                        smart_ptr<I_ENode> pointedField, ENullAnswer onNull) {
    auto* pointed = dynamic_cast<ENode_Pointed_Field*>(pointedField.get());
    if (!inner || !target || pointed == nullptr) return nullptr;
    return make_counted<PNode_Field_Point>(get_Plan(), std::move(target), pointed->get_Link(),
                                           pointed->get_SecondTable(), std::move(inner), onNull);
}

}  // namespace kor
