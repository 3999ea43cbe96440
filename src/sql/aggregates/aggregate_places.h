#pragma once

#include "kor/enode.h"

namespace kor::ksql {

// An aggregate has a value only in the select list of a query, where its rows are grouped.
// Elsewhere (a condition that tests each row, a value written into a record, a statement of a
// procedure) no group is ever handed to it, so such a place refuses it before it runs.

// Whether the tree holds an aggregate outside its subqueries, which group rows of their own.
bool ContainsAggregate(const smart_ptr<I_ENode>& tree);

// Refuses a tree that holds an aggregate with 0x42510; `whatWorks` ends the message.
void RefuseAggregate(const smart_ptr<I_ENode>& tree, const char* whatWorks);

}  // namespace kor::ksql
