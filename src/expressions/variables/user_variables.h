#pragma once

#include "expressions/variables/parameter_def.h"

namespace kor {

// The process's SQL user variables ("@name"): each an `ENode_ParameterDef` without a declared
// type, made on first mention and kept until the array is replaced or the engine shuts down.
// Names are compared exactly, case included. The functions may be called from any thread.

// Makes `variables` the process's user variables, dropping those held before; null empties them.
void SetUserVariables(smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>> variables);
// Adds `variable` to the user variables; throws `xKestrolanError` 0x93501 with the name when
// there is one of the same name.
void AddUserVariable(smart_ptr<ENode_ParameterDef> variable);
// The value node of the user variable `name`. A name without a variable gets a new one,
// prepared in `environment`, whose value reads NULL until it is assigned; when `warn` is set
// that writes the warning "Uninitialized variable <name> is used.".
smart_ptr<I_ENode> GetUserVariable(Environment* environment, const String& name, bool warn);

}  // namespace kor
