#include "expressions/factories/expression_factories.h"

#include "expressions/fields/field_desc.h"
#include "expressions/functions/arithmetic/arithmetic_operators.h"
#include "expressions/functions/bits/bit_functions.h"
#include "expressions/functions/math/math_functions.h"
#include "expressions/functions/measures/string_measures.h"
#include "expressions/functions/strings/case_trim_functions.h"
#include "expressions/functions/strings/joining_functions.h"
#include "expressions/functions/strings/slicing_functions.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "search/predicates/comparisons.h"
#include "search/predicates/logical_predicates.h"
#include "search/predicates/set_predicates.h"

namespace kor {

namespace {

template <class Node, class... Args>
smart_ptr<I_ENode> Build(Args&&... args) {
    return smart_ptr<I_ENode>(new Node(std::forward<Args>(args)...));
}

}  // namespace

smart_ptr<I_ENode> MakeUnaryFunc(u32 code, smart_ptr<I_ENode> a) {
    switch (code) {
        case kOperatorNegate:
            return Build<ENode_Func_Neg>(std::move(a));
        case kOperatorCharLength:
            return Build<ENode_Func_Length>(std::move(a));
        case kOperatorOctetLength:
            return Build<ENode_Func_OctetLength>(std::move(a));
        case kOperatorBitLength:
            return Build<ENode_Func_BitLength>(std::move(a));
        case kOperatorUpper:
            return Build<ENode_Func_Upper>(std::move(a));
        case kOperatorLower:
            return Build<ENode_Func_Lower>(std::move(a));
        default:
            return nullptr;
    }
}

smart_ptr<I_ENode> MakeBinaryFunc(u32 code, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    switch (code) {
        case kOperatorShiftLeft:
            return Build<ENode_Func_ShiftLeft>(std::move(a), std::move(b));
        case kOperatorShiftRight:
            return Build<ENode_Func_ShiftRight>(std::move(a), std::move(b));
        case kOperatorPlus:
            return Build<ENode_Func_Plus>(std::move(a), std::move(b));
        case kOperatorMinus:
            return Build<ENode_Func_Minus>(std::move(a), std::move(b));
        case kOperatorConcat:
            return Build<ENode_Func_Concat>(std::move(a), std::move(b));
        case kOperatorMult:
            return Build<ENode_Func_Mult>(std::move(a), std::move(b));
        case kOperatorDiv:
            return Build<ENode_Func_Div>(std::move(a), std::move(b));
        case kOperatorMod:
            return Build<ENode_Func_Mod>(std::move(a), std::move(b));
        case kOperatorPosition:
            return Build<ENode_Func_Locate>(std::move(a), std::move(b));
        case kOperatorTrimBoth:
            return Build<ENode_Func_Trim>(std::move(a), std::move(b));
        case kOperatorTrimLeading:
            return Build<ENode_Func_LTrim>(std::move(a), std::move(b));
        case kOperatorTrimTrailing:
            return Build<ENode_Func_RTrim>(std::move(a), std::move(b));
        default:
            return nullptr;
    }
}

smart_ptr<I_ENode> MakeSubStr(u32 code, smart_ptr<I_ENode> text, smart_ptr<I_ENode> start, smart_ptr<I_ENode> length) {
    if (code != kOperatorSubstring) return nullptr;
    return Build<ENode_Func_SubStr>(std::move(text), std::move(start), std::move(length));
}

smart_ptr<I_ENode> MakeFieldRef(const std::string& field) { return make_counted<ENode_Field_Desc>(field); }
smart_ptr<I_ENode> MakeFieldRefFlag(const std::string& field, bool isNew) {
    return make_counted<ENode_Field_Desc>(field, isNew ? kAliasNew : kAliasOld);
}
smart_ptr<I_ENode> MakeFieldRefByName(const std::string& qualifier, const std::string& field) {
    return make_counted<ENode_Field_Desc>(qualifier, field);
}
smart_ptr<I_ENode> MakeQualifiedFieldRef(const std::string& qualifier, const std::string& field,
                                         const std::string& pointed) {
    return make_counted<ENode_Field_Desc>(qualifier, field, pointed);
}
smart_ptr<I_ENode> MakeQualifiedFieldRef2(const std::string& field, const std::string& pointed) {
    return make_counted<ENode_Field_Desc>(std::string(), field, pointed);
}
smart_ptr<I_ENode> MakeFieldRefAlt(u32 position) {
    return make_counted<ENode_Field_Desc>(ENode_Field_Desc::Position{position});
}

smart_ptr<I_ENode> MakePredExpr(smart_ptr<I_ENode> expression) { return Build<ENode_Pred_Expr>(std::move(expression)); }
smart_ptr<I_ENode> MakeCompare(smart_ptr<I_ENode> left, ECompareCode code, smart_ptr<I_ENode> right) {
    return MakeComparison(std::move(left), std::move(right), static_cast<i32>(code));
}

smart_ptr<I_ENode> MakeIsNull(smart_ptr<I_ENode> expression, bool negated) {
    return Build<ENode_Pred_IsNull>(std::move(expression), negated);
}

smart_ptr<I_ENode> MakeBetween(smart_ptr<I_ENode> expression, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high,
                               bool negated) {
    return Build<ENode_Pred_Between>(std::move(expression), std::move(low), std::move(high), negated);
}

smart_ptr<I_ENode> MakeIn(smart_ptr<I_ENode> expression, smart_ptr<I_Unknown> list, bool negated) {
    if (!expression) throw xMethodError(err::kInOperandMissing, "In");
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> values(dynamic_cast<ArrayOfSmartPtrs<I_ENode>*>(list.get()));
    if (!values) throw xMethodError(err::kInListMissing, "In");
    return Build<ENode_Pred_In>(std::move(expression), std::move(values), negated);
}

}  // namespace kor
