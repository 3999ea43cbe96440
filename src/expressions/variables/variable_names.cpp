/*
 * Maps a copy of each name to a borrowed variable; the first variable added under a name keeps it.
 */
#include "expressions/variables/variable_names.h"

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

ENode_ParameterDef* VariableNames::Find(const String& name) const {
    // Unlike operator[], find adds no entry for an unknown name.
    auto found = mByName.find(std::u16string(name.view()));
    return found == mByName.end() ? nullptr : found->second;
}

bool VariableNames::Add(ENode_ParameterDef& variable) {
    return mByName.try_emplace(std::u16string(variable.get_Name().view()), &variable).second;
}

void VariableNames::AddUnique(ENode_ParameterDef& variable) {
    if (!Add(variable)) throw xKestrolanError(err::kVariableNameNotUnique, variable.get_Name());
}

}  // namespace kor
