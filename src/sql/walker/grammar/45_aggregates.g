// ---------------------------------------------------------------- aggregates

// A set function: its keyword is the root over an optional quantifier and its argument, or
// over two arguments for CORR and COVAR. The ALL flag is true unless DISTINCT was written;
// the bitwise functions and the two-argument ones take no quantifier.
set_function_specification returns [smart_ptr<I_ENode> r]
{ DepthGuard depth(mDepth); smart_ptr<I_ENode> a, b; bool all = true; }
    : #("count"
        ( STAR { r = CreateAggregateFunc(kAggCountStar, nullptr, false); }
        | ( all=set_quantifier )? a=value_expression { r = CreateAggregateFunc(kAggCount, a, all); }
        ) )
    | #("avg" ( all=set_quantifier )? a=value_expression ) { r = CreateAggregateFunc(kAggAvg, a, all); }
    | #("max" ( all=set_quantifier )? a=value_expression ) { r = CreateAggregateFunc(kAggMax, a, all); }
    | #("min" ( all=set_quantifier )? a=value_expression ) { r = CreateAggregateFunc(kAggMin, a, all); }
    | #("sum" ( all=set_quantifier )? a=value_expression ) { r = CreateAggregateFunc(kAggSum, a, all); }
    | #("std" ( all=set_quantifier )? a=value_expression ) { r = CreateAggregateFunc(kAggStdDev, a, all); }
    | #("stddev" ( all=set_quantifier )? a=value_expression ) { r = CreateAggregateFunc(kAggStdDev, a, all); }
    | #("stddev_pop" ( all=set_quantifier )? a=value_expression ) { r = CreateStdDevPopFunc(kAggStdDev, a, all); }
    | #("corr" a=value_expression b=value_expression ) { r = CreateTwoArgAggregateFunc(kAggCorr, a, b, false); }
    | #("covar" a=value_expression b=value_expression ) { r = CreateTwoArgAggregateFunc(kAggCovar, a, b, false); }
    | #("bit_and" a=value_expression ) { r = CreateAggregateFunc(kAggBitAnd, a, true); }
    | #("bit_or" a=value_expression ) { r = CreateAggregateFunc(kAggBitOr, a, true); }
    | #("bit_xor" a=value_expression ) { r = CreateAggregateFunc(kAggBitXor, a, true); }
    | "xmlagg" { RefuseXmlAggregate(); }
    ;
