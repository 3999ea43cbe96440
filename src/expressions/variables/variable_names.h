#pragma once

#include <string>
#include <unordered_map>

#include "expressions/variables/parameter_def.h"

namespace kor {

// The variables of one list by name, so that neither a look-up nor the check of a new name
// walks the list. Names compare exactly, case included. The index borrows the variables: the
// list that owns them outlives it or clears it.
class VariableNames {
public:
    // The variable named `name`, or null.
    ENode_ParameterDef* Find(const String& name) const;
    // Adds `variable` under its name, unless the index has a variable of that name already:
    // then it keeps what it had and answers false.
    bool Add(ENode_ParameterDef& variable);
    // Adds `variable`, or throws `xKestrolanError` 0x93501 with the name when it is taken.
    void AddUnique(ENode_ParameterDef& variable);
    void Clear() noexcept { mByName.clear(); }

private:
    std::unordered_map<std::u16string, ENode_ParameterDef*> mByName;
};

}  // namespace kor
