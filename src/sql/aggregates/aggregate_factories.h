#pragma once

#include "kor/enode.h"

namespace kor::ksql {

// The makers of the set functions by kind code (`EAggregateKind`). Each answers a new node,
// or null for a kind it does not make.
//
// One argument: COUNT(*) (the argument is not used), COUNT, AVG, MAX, MIN, SUM, STDDEV in its
// sample form and the three bitwise functions, which take no quantifier. DISTINCT is the
// negation of `all`. CORR and COVAR take two arguments and are no kind of this maker.
smart_ptr<I_ENode> CreateAggregateFunc(i32 kind, smart_ptr<I_ENode> argument, bool all);
// STDDEV_POP, the population form; `kind` is not read.
smart_ptr<I_ENode> CreateStdDevPopFunc(i32 kind, smart_ptr<I_ENode> argument, bool all);
// Two arguments: CORR and COVAR (`distinct` is not read), or AVG, MAX, MIN and SUM over their
// first argument with the second carried along.
smart_ptr<I_ENode> CreateTwoArgAggregateFunc(i32 kind, smart_ptr<I_ENode> first, smart_ptr<I_ENode> second,
                                             bool distinct);

class ENode_Func_Agr;

// The same set function as `aggregate` (its kind, its quantifier and, for STDDEV, its form)
// over new arguments, as a PIVOT rewrites each of its columns: COUNT(*) becomes COUNT over
// `first`, and `second` serves only CORR and COVAR.
smart_ptr<I_ENode> RebuildAggregate(const ENode_Func_Agr& aggregate, smart_ptr<I_ENode> first,
                                    smart_ptr<I_ENode> second);

}  // namespace kor::ksql
