#include "expressions/variables/user_variables.h"

#include <mutex>

#include "expressions/variables/variable_names.h"
#include "frame/error_codes.h"
#include "kor/engine.h"
#include "kshared/base/exception.h"

namespace kor {

namespace {

constexpr u32 kInitialRoom = 10;

// The variables in the order they came, and by name: with many of them a walk of the array
// for each mention would cost the square of their number.
struct UserVariables {
    std::mutex lock;
    smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>> variables{new ArrayOfSmartPtrs<ENode_ParameterDef>(kInitialRoom)};
    VariableNames names;
};

UserVariables& Registry() {
    static UserVariables registry;
    return registry;
}

}  // namespace

void SetUserVariables(smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>> variables) {
    if (!variables)
        variables =
            smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>>(new ArrayOfSmartPtrs<ENode_ParameterDef>(kInitialRoom));
    // Of two variables of one name the first is found, as in a walk of the array.
    VariableNames names;
    for (const smart_ptr<ENode_ParameterDef>& variable : *variables)
        if (variable) names.Add(*variable);
    UserVariables& registry = Registry();
    const std::lock_guard guard(registry.lock);
    // The old array goes when `variables` leaves, after the lock: its variables' values may
    // hold anything, and releasing them must not run under the lock.
    std::swap(registry.variables, variables);
    std::swap(registry.names, names);
}

void AddUserVariable(smart_ptr<ENode_ParameterDef> variable) {
    if (!variable) return;
    UserVariables& registry = Registry();
    const std::lock_guard guard(registry.lock);
    if (registry.names.Find(variable->get_Name()) != nullptr)
        throw xKestrolanError(err::kVariableNameNotUnique, variable->get_Name());
    registry.variables->AddItem(variable);
    registry.names.Add(*variable);
}

smart_ptr<I_ENode> GetUserVariable(Environment* environment, const String& name, bool warn) {
    UserVariables& registry = Registry();
    const std::lock_guard guard(registry.lock);
    if (const ENode_ParameterDef* found = registry.names.Find(name)) return found->get_Value();
    smart_ptr<ENode_ParameterDef> variable(new ENode_ParameterDef(name, nullptr, kModeInOut));
    smart_ptr<I_ENode> replacement = variable->Prepare(environment);
    smart_ptr<I_ENode> answer = replacement ? replacement : variable->get_Value();
    registry.variables->AddItem(variable);
    registry.names.Add(*variable);
    if (warn) {
        String text(u"Uninitialized variable ");
        text += name;
        text += " is used.";
        LogWarning("Warning", text.c_str(), true);
    }
    return answer;
}

}  // namespace kor
