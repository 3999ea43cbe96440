/*
 * Gives a named variable its value node and resolves names to such nodes. Prepare, or an
 * assignment that comes first, makes the node through MakeValueNode; FindVariable hands it to
 * expressions, so a parameter needs its node before a look-up can answer it. Names with "@" go to
 * the registry of user variables instead.
 */
#include "expressions/variables/parameter_def.h"

#include "expressions/environment/environment.h"
#include "expressions/name_lists.h"
#include "expressions/variables/const_from_value.h"
#include "expressions/variables/indirect_node.h"
#include "expressions/variables/type_def.h"
#include "expressions/variables/user_variables.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/values/type_names.h"

namespace kor {

ENode_ParameterDef::ENode_ParameterDef(const std::string& name, smart_ptr<I_ENode> declared, EParameterMode mode)
    : ENode_ParameterDef(StringFromUTF8(name), std::move(declared), mode) {}

ENode_ParameterDef::ENode_ParameterDef(const String& name, smart_ptr<I_ENode> declared, EParameterMode mode)
    : ENode(kNodeOther), mName(name), mDeclared(std::move(declared)), mMode(mode) {
    mIsNull = true;
}

void ENode_ParameterDef::MakeValueNode() {
    auto* declared = dynamic_cast<ENode_TypeDef*>(mDeclared.get());
    smart_ptr<I_ENode> constant;
    if (declared != nullptr) {
        // The constant is made whatever the mode, since this is also the check that the type has
        // one; a throw leaves the former mValue in place.
        constant = MakeConstFromValue3(smart_ptr<ENode_TypeDef>(declared));
        if (!constant) throw xFeatureError(err::kFeatureNotSupported, String(TypeCodeName(declared->type)));
    }
    // An IN parameter of a text type keeps its ENode_Str; an OUT one drops that constant for a
    // holder that reads NULL, as does a parameter without a declared type.
    if (mMode == kModeIn && constant)
        mValue = std::move(constant);
    else
        mValue = smart_ptr<I_ENode>(new ENode_Indirect());
}

void ENode_ParameterDef::AssignValue(smart_ptr<I_ENode> source) {
    if (!mValue) MakeValueNode();
    mValue->AssignValue(std::move(source));
}

smart_ptr<I_ENode> ENode_ParameterDef::Prepare(Environment*) {
    // A second call replaces the node, so expressions that took the earlier one do not see
    // assignments made afterwards.
    MakeValueNode();
    return nullptr;
}

void ENode_ParameterDef::Dump(I_OStream& stream) {
    DumpLine(stream, "ParameterDef");
    DumpIndentGuard level(stream);
    DumpStringLine(stream, mName);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mDeclared));
    DumpNumberLine(stream, static_cast<i32>(mMode));
}

smart_ptr<I_ENode> FindVariable(Environment* environment, const String& name) {
    if (!name.isEmpty() && name.c_str()[0] == u'@') return GetUserVariable(environment, name, true);
    for (Environment* scope = environment; scope != nullptr; scope = scope->enclosing) {
        if (!scope->parameters) continue;
        // The first match ends the search, so an inner parameter hides an outer one of the same
        // name.
        for (const smart_ptr<ENode_ParameterDef>& parameter : *scope->parameters)
            if (parameter && parameter->get_Name() == name) return parameter->get_Value();
    }
    return nullptr;
}

smart_ptr<ArrayOfSmartPtrs<I_ENode>> MakeFieldNodes(Environment* environment, smart_ptr<Name_List> names) {
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> nodes(new ArrayOfSmartPtrs<I_ENode>());
    if (!names) return nodes;
    for (const String& name : names->get_Names()) {
        smart_ptr<I_ENode> node = FindVariable(environment, name);
        if (!node) throw xDBError(err::kNameNotFound, name);
        nodes->AddItem(std::move(node));
    }
    return nodes;
}

}  // namespace kor
