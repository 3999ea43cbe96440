#include "expressions/variables/user_variables.h"

#include <mutex>

#include "frame/error_codes.h"
#include "kor/engine.h"
#include "kshared/base/exception.h"

namespace kor {

namespace {

constexpr u32 kInitialRoom = 10;

struct UserVariables {
    std::mutex lock;
    smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>> variables{new ArrayOfSmartPtrs<ENode_ParameterDef>(kInitialRoom)};
};

UserVariables& Registry() {
    static UserVariables registry;
    return registry;
}

const ENode_ParameterDef* FindByName(const ArrayOfSmartPtrs<ENode_ParameterDef>& variables, const String& name) {
    for (const smart_ptr<ENode_ParameterDef>& variable : variables)
        if (variable && variable->get_Name() == name) return variable.get();
    return nullptr;
}

}  // namespace

void SetUserVariables(smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>> variables) {
    if (!variables)
        variables =
            smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>>(new ArrayOfSmartPtrs<ENode_ParameterDef>(kInitialRoom));
    UserVariables& registry = Registry();
    const std::lock_guard guard(registry.lock);
    // The old array goes when `variables` leaves, after the lock: its variables' values may
    // hold anything, and releasing them must not run under the lock.
    std::swap(registry.variables, variables);
}

void CheckUserVariableIsUnique(const ArrayOfSmartPtrs<ENode_ParameterDef>& variables,
                               const ENode_ParameterDef& variable) {
    if (FindByName(variables, variable.get_Name()) != nullptr)
        throw xKestrolanError(err::kVariableNameNotUnique, variable.get_Name());
}

void AddUserVariable(smart_ptr<ENode_ParameterDef> variable) {
    if (!variable) return;
    UserVariables& registry = Registry();
    const std::lock_guard guard(registry.lock);
    CheckUserVariableIsUnique(*registry.variables, *variable);
    registry.variables->AddItem(std::move(variable));
}

smart_ptr<I_ENode> GetUserVariable(Environment* environment, const String& name, bool warn) {
    UserVariables& registry = Registry();
    const std::lock_guard guard(registry.lock);
    if (const ENode_ParameterDef* found = FindByName(*registry.variables, name)) return found->get_Value();
    smart_ptr<ENode_ParameterDef> variable(new ENode_ParameterDef(name, nullptr, kModeInOut));
    smart_ptr<I_ENode> replacement = variable->Prepare(environment);
    smart_ptr<I_ENode> answer = replacement ? replacement : variable->get_Value();
    registry.variables->AddItem(variable);
    if (warn) {
        String text(u"Uninitialized variable ");
        text += name;
        text += " is used.";
        LogWarning("Warning", text.c_str(), true);
    }
    return answer;
}

}  // namespace kor
