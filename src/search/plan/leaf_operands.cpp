#include "search/plan/leaf_operands.h"

#include <cmath>
#include <typeinfo>

#include "expressions/variables/indirect_node.h"
#include "fields/search_keys.h"
#include "kshared/base/exception.h"
#include "search/predicates/set_predicates.h"

namespace kor {

namespace {

// Every integer of at most this size is a double exactly.
constexpr double kExactDoubleIntegers = 9007199254740992.0;  // 2^53

bool IsDateCategory(VALUE_CATEGORY category) {
    return category == kCategoryDate || category == kCategoryTime || category == kCategoryDateTime;
}

bool IsNumberCategory(VALUE_CATEGORY category) {
    return category == kCategorySigned || category == kCategoryUnsigned || category == kCategoryReal;
}

}  // namespace

bool FieldTakesExactly(const I_FieldEx& field, const smart_ptr<I_Value>& value) {
    if (!value || value->get_IsNull()) return false;
    // A BLOB or Picture field keeps a segment number for each record, which its own searches
    // compare; its values compare by their data, record by record.
    if (field.get_Type() == kTypeBLOB || field.get_Type() == kTypePicture) return false;
    const smart_ptr<I_Value> model = field.get_Value();
    if (!model) return false;
    const VALUE_CATEGORY category = value->get_Category();
    if (model->get_Category() == kCategoryString) return category == kCategoryString;
    try {
        WideInt min, max;
        if (IntegerLimitsOf(field.get_Type(), min, max)) {
            if (category != kCategoryReal && category != kCategoryString) return true;
            const double d = value->get_Double();
            return !std::isnan(d) && std::fabs(d) < kExactDoubleIntegers;
        }
        const smart_ptr<I_Value> converted = field.ConvertValue(value);
        if (!converted || converted->get_IsNull()) return false;
        // A comparison reads a text against a number as a number: the field must hold that
        // number itself, not the value its own conversion makes of the text ('2' is no Boolean,
        // '0.1' no Float).
        if (category == kCategoryString && IsNumberCategory(model->get_Category())) {
            const double d = value->get_Double();
            return !std::isnan(d) && converted->get_Double() == d;
        }
        // A time of day and a date or date-time compare as their packed numbers, which the
        // field's conversion (the time part, a midnight) does not keep.
        const VALUE_CATEGORY own = model->get_Category();
        if (own != category && (own == kCategoryTime || category == kCategoryTime) && IsDateCategory(own) &&
            IsDateCategory(category))
            return false;
        return converted->Compare(*value, kCompareCollated) == 0;
    } catch (const xException&) {
        // A text that holds no value of the field's type.
        return false;
    }
}

bool FieldTakesExactly(const I_FieldEx& field, const Range& range) {
    const smart_ptr<I_Value>& left = range.get_LeftValue();
    const smart_ptr<I_Value>& right = range.get_RightValue();
    return (!left || FieldTakesExactly(field, left)) && (!right || FieldTakesExactly(field, right));
}

smart_ptr<I_Value> LeafConstant(const I_FieldEx& field, I_ENode& constant) {
    if (!constant.IsConstant()) return nullptr;
    smart_ptr<I_Value> value = constant.MakeValue();
    if (!FieldTakesExactly(field, value)) return nullptr;
    return TextInFieldClass(field, value);
}

bool ReadsRunValues(I_ENode& node) {
    // A variable's holder answers for whatever it holds now, its kind included. Both classes
    // are final: their type alone tells them, without a walk over every node's bases.
    if (typeid(node) == typeid(ENode_Indirect)) return true;
    if (node.get_NodeKind() == kNodeOther && node.get_SpecialTag() != kTagNullLiteral && node.IsConstant()) return true;
    const u32 count = node.get_ChildCount();
    for (u32 i = 1; i <= count; ++i) {
        const smart_ptr<I_ENode> child = node.get_Child(i);
        if (child && ReadsRunValues(*child)) return true;
    }
    // IN keeps its tested expression apart from its list.
    if (typeid(node) == typeid(ENode_Pred_In))
        if (const auto& tested = static_cast<ENode_Pred_In&>(node).get_LeftOperand()) return ReadsRunValues(*tested);
    return false;
}

}  // namespace kor
