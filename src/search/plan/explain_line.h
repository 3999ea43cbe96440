#pragma once

#include "expressions/node_explain.h"
#include "kshared/sets/bit_set.h"

namespace kor {

// The explain line of one plan step: a child of `explain` with its FOR text, its name and its
// start tick, or null without an explain node, in which case nothing is done and no clock is
// read.
smart_ptr<Node_Explain> OpenExplainLine(const smart_ptr<Node_Explain>& explain, const char* what, const String& name);

// Ends a line opened above (nothing for null): the DO text when given, the result's count (0
// for none) and the end tick.
void CloseExplainLine(const smart_ptr<Node_Explain>& line, const char* action, const Set* result);
inline void CloseExplainLine(const smart_ptr<Node_Explain>& line, const char* action, const smart_ptr<BitSet>& result) {
    CloseExplainLine(line, action, result.get());
}

}  // namespace kor
