/*
 * Turns a kind code and argument nodes into a new aggregate node, and remakes an existing
 * aggregate over other arguments. The one-argument and two-argument makers each switch on the kind
 * and answer null for one outside their own list, so a caller has to test the result. Rebuilding
 * reads the kind and quantifier back from the node and goes through the same makers. The makers
 * keep no state, and argument nodes are moved into the aggregate that takes them.
 */
#include "sql/aggregates/aggregate_factories.h"

#include "kshared/base/exception.h"
#include "sql/aggregates/aggregate_functions.h"
#include "sql/aggregates/aggregate_walker.h"
#include "sql/expressions/walk_helpers.h"

namespace kor::ksql {

smart_ptr<I_ENode> CreateAggregateFunc(i32 kind, smart_ptr<I_ENode> argument, bool all) {
    const bool distinct = !all;
    // Only the cases that pass `distinct` on honour the quantifier; COUNT(*) and the bitwise
    // functions drop it.
    switch (kind) {
        case kAggCountStar:
            return smart_ptr<I_ENode>(new ENode_Func_CountStar());
        case kAggCount:
            return smart_ptr<I_ENode>(new ENode_Func_Count(std::move(argument), distinct, kind));
        case kAggAvg:
            return smart_ptr<I_ENode>(new ENode_Func_Avg(std::move(argument), distinct, kind));
        case kAggMax:
            return smart_ptr<I_ENode>(new ENode_Func_Max(std::move(argument), distinct, kind));
        case kAggMin:
            return smart_ptr<I_ENode>(new ENode_Func_Min(std::move(argument), distinct, kind));
        case kAggSum:
            return smart_ptr<I_ENode>(new ENode_Func_Sum(std::move(argument), distinct, kind));
        case kAggStdDev:
            // The last argument picks the sample form; the population form has its own maker
            // because both share one kind code.
            return smart_ptr<I_ENode>(new ENode_Func_StdDev(std::move(argument), distinct, false));
        case kAggBitAnd:
            return smart_ptr<I_ENode>(new ENode_Func_Bit_And(std::move(argument)));
        case kAggBitOr:
            return smart_ptr<I_ENode>(new ENode_Func_Bit_Or(std::move(argument)));
        case kAggBitXor:
            return smart_ptr<I_ENode>(new ENode_Func_Bit_Xor(std::move(argument)));
        default:
            return nullptr;
    }
}

smart_ptr<I_ENode> CreateStdDevPopFunc(i32, smart_ptr<I_ENode> argument, bool all) {
    return smart_ptr<I_ENode>(new ENode_Func_StdDev(std::move(argument), !all, true));
}

smart_ptr<I_ENode> CreateTwoArgAggregateFunc(i32 kind, smart_ptr<I_ENode> first, smart_ptr<I_ENode> second,
                                             bool distinct) {
    switch (kind) {
        case kAggAvg:
            return smart_ptr<I_ENode>(new ENode_Func_Avg(std::move(first), std::move(second), distinct));
        case kAggMax:
            return smart_ptr<I_ENode>(new ENode_Func_Max(std::move(first), std::move(second), distinct));
        case kAggMin:
            return smart_ptr<I_ENode>(new ENode_Func_Min(std::move(first), std::move(second), distinct));
        case kAggSum:
            return smart_ptr<I_ENode>(new ENode_Func_Sum(std::move(first), std::move(second), distinct));
        case kAggCorr:
            return smart_ptr<I_ENode>(new ENode_Func_Corr(std::move(first), std::move(second)));
        case kAggCovar:
            return smart_ptr<I_ENode>(new ENode_Func_Covar(std::move(first), std::move(second)));
        default:
            return nullptr;
    }
}

smart_ptr<I_ENode> RebuildAggregate(const ENode_Func_Agr& aggregate, smart_ptr<I_ENode> first,
                                    smart_ptr<I_ENode> second) {
    // Turned back into `all` because the makers negate it again: for SUM(DISTINCT x), `all` is
    // false here and `distinct` becomes true there.
    const bool all = !aggregate.get_Distinct();
    switch (aggregate.get_Kind()) {
        case kAggCountStar:
            // COUNT(*) has no argument to replace, so the rebuilt node counts the rows where
            // `first` is not NULL.
            return CreateAggregateFunc(kAggCount, std::move(first), true);
        case kAggStdDev: {
            // The kind alone cannot tell STDDEV_POP from STDDEV, so the form is read from the node
            // itself. Only one branch below runs, so `first` is moved once.
            const auto* deviation = dynamic_cast<const ENode_Func_StdDev*>(&aggregate);
            return deviation != nullptr && deviation->IsPopulation()
                       ? CreateStdDevPopFunc(kAggStdDev, std::move(first), all)
                       : CreateAggregateFunc(kAggStdDev, std::move(first), all);
        }
        case kAggCorr:
        case kAggCovar:
            return CreateTwoArgAggregateFunc(aggregate.get_Kind(), std::move(first), std::move(second), false);
        default:
            // `second` is dropped here, even for an AVG, MAX, MIN or SUM that was made with two
            // arguments.
            return CreateAggregateFunc(aggregate.get_Kind(), std::move(first), all);
    }
}

void RefuseXmlAggregate() { RefuseXmlValue(); }

}  // namespace kor::ksql
