#pragma once

#include "expressions/fields/field_node.h"

namespace kor {

class Environment;

// Whether a reference with the alias NEW or OLD may appear in the trigger whose body
// `environment` compiles: only in a FOR EACH ROW trigger, OLD not on insert and NEW not on
// delete (0x91507). Without a trigger the aliases mean nothing: 0x0A000.
void CheckTriggerReference(const Environment& environment, ETriggerAlias alias);

}  // namespace kor
