// ---------------------------------------------------------------- set operations

// UNION, EXCEPT and INTERSECT over two query bodies, with or without ALL. The parser has
// already given INTERSECT its higher precedence and made every chain left-associative.
query_set_operation returns [smart_ptr<Node_QueryExpr> r]
{ DepthGuard depth(mDepth); smart_ptr<Node_QueryExpr> a, b; bool all = false; }
    : #("union" a=query_expression_body ( "all" { all = true; } )? b=query_expression_body)
      { r = CreateQueryUnion(a, b, all); }
    | #("except" a=query_expression_body ( "all" { all = true; } )? b=query_expression_body)
      { r = CreateQueryExcept(a, b, all); }
    | #("intersect" a=query_expression_body ( "all" { all = true; } )? b=query_expression_body)
      { r = CreateQueryIntersect(a, b, all); }
    ;
