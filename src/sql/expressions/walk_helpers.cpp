/*
 * Builds expression nodes from the parts handed in: junctions, truth tests, LIKE and regex
 * predicates, column references, function calls and casts. Most helpers take their operands by
 * value and move them into the new node, so a caller gives up its reference. Two collectors gather
 * parts first: one takes operands and yields a junction, the other takes the names of a column
 * path and picks the reference that fits their count and links. Forms that are refused throw
 * xFeatureError here, before a node is made.
 */
#include "sql/expressions/walk_helpers.h"

#include <antlr/NoViableAltException.hpp>

#include "expressions/factories/expression_factories.h"
#include "expressions/functions/cast/cast_node.h"
#include "expressions/registry/function_registry.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "search/predicates/like_predicate.h"
#include "search/predicates/logical_predicates.h"
#include "search/predicates/set_predicates.h"
#include "sql/expressions/literals.h"

namespace kor::ksql {

namespace {

// Only `name` is folded, and only its ASCII letters, so the alias must come in lower case: "NEW"
// matches "new", but nothing matches "New". An empty alias matches no name, which lets a caller
// pass one for a row that has no alias.
bool IsAlias(const std::string& name, const std::string& lowerAlias) noexcept {
    if (lowerAlias.empty() || name.size() != lowerAlias.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerAlias[i]) return false;
    }
    return true;
}

}  // namespace

smart_ptr<ArrayOfSmartPtrs<I_ENode>> MakeNodeList() {
    return smart_ptr<ArrayOfSmartPtrs<I_ENode>>(new ArrayOfSmartPtrs<I_ENode>);
}

smart_ptr<I_ENode> MakeJunction(smart_ptr<ArrayOfSmartPtrs<I_ENode>> operands, bool isOr) {
    // A single operand stands for itself and gets no AND or OR around it. Items count from 1.
    if (operands->get_Count() == 1) return operands->get_Item(1);
    if (isOr) return make_counted<ENode_Pred_Or>(std::move(operands));
    return make_counted<ENode_Pred_And>(std::move(operands));
}

// The first operand is held aside and a list is made only when a second arrives, so a lone operand
// costs no list. The flag, not the pointer, tells that a first one came, so a null operand counts
// too.
void JunctionOperands::Add(smart_ptr<I_ENode> operand) {
    if (!mList) {
        if (!mHasFirst) {
            mFirst = std::move(operand);
            mHasFirst = true;
            return;
        }
        mList = MakeNodeList();
        // The held operand goes in before the new one, which keeps the operands in the order they
        // were added.
        mList->AddItem(std::move(mFirst));
    }
    mList->AddItem(std::move(operand));
}

// Moves the collected operands out, so it is to be called once, after the last Add. With no
// operand added the result is a junction over an empty list.
smart_ptr<I_ENode> JunctionOperands::Make(bool isOr) {
    if (!mList) {
        if (mHasFirst) return std::move(mFirst);
        mList = MakeNodeList();
    }
    return MakeJunction(std::move(mList), isOr);
}

smart_ptr<I_ENode> MakeNot(smart_ptr<I_ENode> operand) { return make_counted<ENode_Pred_Not>(std::move(operand)); }

smart_ptr<I_ENode> MakeTruthTest(smart_ptr<I_ENode> tested, smart_ptr<I_ENode> truth, bool isNot) {
    smart_ptr<I_ENode> test = make_counted<ENode_Pred_Test>(std::move(tested), std::move(truth));
    // NOT wraps the whole test, not the tested operand.
    return isNot ? MakeNot(std::move(test)) : test;
}

smart_ptr<I_ENode> MakeTruthValue(i32 code) { return make_counted<ENode_Truth_Value>(code); }

smart_ptr<I_ENode> TruthAsInteger(const smart_ptr<I_ENode>& truth) {
    // The value is read here, at record 0, and becomes a fixed integer, so `truth` must not depend
    // on a row.
    return make_counted<ENode_Int>(truth->get_Long(0));
}

smart_ptr<I_ENode> MakeValueCondition(smart_ptr<I_ENode> value) { return MakePredExpr(std::move(value)); }

smart_ptr<I_ENode> MakeLike(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape,
                            bool isNot) {
    return make_counted<ENode_Pred_Like>(std::move(text), std::move(pattern), std::move(escape), isNot);
}

smart_ptr<I_ENode> MakeRegex(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, bool isNot) {
    return make_counted<ENode_Pred_RegEx>(std::move(text), std::move(pattern), isNot);
}

void ColumnPath::AddPointedName(const std::string& name) {
    // One link marks the whole path, including names added before it.
    mPointed = true;
    mNames.AddItem(name);
}

// Needs at least one name. By example: a gives a plain field, a->b a link, a.b.c a qualified
// field, while a.b->c has three names with a link and is refused.
smart_ptr<I_ENode> ColumnPath::Build(bool inTrigger, const std::string& newAlias, const std::string& oldAlias) const {
    const u32 count = mNames.get_Count();
    const std::string& first = mNames.get_Item(1);
    if (count == 1) return MakeFieldRef(first);
    // field->a->b, or qualifier.field->a->b: a link is followed one step only.
    if (count > (mPointed ? 2u : 3u)) throw xFeatureError(err::kFeatureNotSupported, String("->"));
    if (mPointed) return MakeQualifiedFieldRef2(first, mNames.get_Item(2));
    if (count == 3) return MakeQualifiedFieldRef(first, mNames.get_Item(2), mNames.get_Item(3));
    // Only a dotted pair reaches this point, so an alias before "->" or at the head of three names
    // is not taken as a trigger row. The new alias is tried first and wins if both are the same.
    if (inTrigger) {
        if (IsAlias(first, newAlias)) return MakeFieldRefFlag(mNames.get_Item(2), true);
        if (IsAlias(first, oldAlias)) return MakeFieldRefFlag(mNames.get_Item(2), false);
    }
    return MakeFieldRefByName(first, mNames.get_Item(2));
}

smart_ptr<I_ENode> MakeFunctionCall(const std::string& name, smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments) {
    return MakeFuncByName(name.c_str(), std::move(arguments));
}

// The type code must be set before this call, since it decides both the refusal and the length.
smart_ptr<I_ENode> MakeCast(smart_ptr<I_ENode> operand, const smart_ptr<ENode_TypeDef>& type) {
    switch (type->type) {
        case kTypeFixedBinary:
        case kTypeVarBinary:
        case kTypeBLOB:
        case kTypePicture:
        case kTypeObjectPtr:
        case kTypeDecimal:
            throw xFeatureError(err::kFeatureNotSupported, String("CAST"));
        default:
            break;
    }
    const bool isText = type->type == kTypeString || type->type == kTypeVarChar;
    // A length counts for the two text types only; for the others 0 is passed, whatever the type
    // definition holds.
    return make_counted<ENode_Func_Cast>(std::move(operand), type->type, isText ? type->length : 0);
}

smart_ptr<ENode_TypeDef> MakeTypeDef() { return make_counted<ENode_TypeDef>(); }

void SetTypeCode(ENode_TypeDef& type, const antlr::RefAST& codeNode) {
    // The node's token type is taken unchanged as the value type, so the grammar's token numbers
    // for types must equal the VALUE_TYPE values.
    type.type = static_cast<VALUE_TYPE>(codeNode->getType());
}

i32 IntervalUnitOf(const antlr::RefAST& word) {
    const i32 code = IntervalUnitCode(word->getText());
    // Code 0 means the word is no interval unit; it then fails as a tree that matches no grammar
    // alternative.
    if (code == 0) throw antlr::NoViableAltException(word);
    return code;
}

u32 ParameterNumber(const std::string& text) { return ReadLengthNumber(text); }

void RefuseOverlaps() { throw xFeatureError(err::kFeatureNotSupported, String("OVERLAPS")); }

void RefuseXmlValue() {
    throw xFeatureError(err::kFeatureNotSupported, String("XML values: XMLELEMENT, XMLFOREST and XMLAGG build none"));
}

}  // namespace kor::ksql
