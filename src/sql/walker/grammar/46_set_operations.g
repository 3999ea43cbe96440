// ---------------------------------------------------------------- set operations

// UNION, EXCEPT and INTERSECT over two query bodies, with or without ALL. The parser has
// already given INTERSECT its higher precedence and made every chain left-associative; the
// chain is walked in a loop, so its length takes no stack (see WalkSetOperationChain).
query_set_operation returns [smart_ptr<Node_QueryExpr> r]
{ DepthGuard depth(mDepth); antlr::RefAST top = _t; }
    : ( "union" | "except" | "intersect" ) { r = WalkSetOperationChain(*this, top); }
    ;
